/*
 * Serves time and debug lines through two replaceable hooks, a clock and a sink, each held in a
 * function-local static that its setter overwrites. An empty clock falls back to the monotonic
 * one, and an empty sink leaves syslog alone to get the line.
 */
#include "framework/base/System.h"

#include <syslog.h>
#include <time.h>

#include <string>

namespace fw::System {

namespace {

Clock& CurrentClock() {
  static Clock clock;
  return clock;
}

LogSink& CurrentSink() {
  static LogSink sink;
  return sink;
}

double MonotonicMicroseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

}  // namespace

double Microseconds() {
  const Clock& c = CurrentClock();
  return c ? c() : MonotonicMicroseconds();
}

// Drops the fraction: 50000 microseconds make 3 ticks, 49999 still 2.
int64_t Ticks() { return static_cast<int64_t>(Microseconds() * 60.0 / 1e6); }

void SetClock(Clock clock) { CurrentClock() = std::move(clock); }

void DebugLog(std::string_view message) {
  static bool opened = [] {
    ::openlog("veltane", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  // "%s" needs a terminated string, which a string_view does not promise.
  std::string line(message);
  ::syslog(LOG_DEBUG, "%s", line.c_str());
  if (const LogSink& sink = CurrentSink()) sink(message);
}

void SetDebugLogSink(LogSink sink) { CurrentSink() = std::move(sink); }

}  // namespace fw::System
