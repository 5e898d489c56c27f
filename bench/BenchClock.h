#pragma once
// The benchmarks' one clock, in seconds: the steady wall clock, or with
// VELTANE_BENCH_CPU set the process's CPU time (every thread's, the
// software renderer's included), for a run on a machine that others share,
// where the wall clock would measure the neighbours as well. A bench that
// reports both reads each on its own.

#include <time.h>

#include <chrono>
#include <cstdlib>

namespace veltanebench {

inline double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double Seconds() {
  static const bool cpu = std::getenv("VELTANE_BENCH_CPU") != nullptr;
  return cpu ? CpuSeconds() : WallSeconds();
}

}  // namespace veltanebench
