#include "sprites/private_pass_worker.h"

#include "framework/system/CrashSignals.h"
#include "framework/system/SystemInformation.h"

#include <system_error>

namespace RBGLSprites {

namespace {

// Whether this process may run on two processors or more: on one, a second
// thread only takes turns with the first.
bool OnMoreThanOneProcessor() noexcept { return fw::SystemInformation::ProcessorsAvailable() > 1; }

}  // namespace

private_pass_worker::~private_pass_worker() {
  Finish();
  if (!thread_.joinable()) return;
  quit_.store(true, std::memory_order_relaxed);
  posted_.fetch_add(1, std::memory_order_release);
  posted_.notify_one();
  thread_.join();
}

bool private_pass_worker::PostJob(void* job, Run run) noexcept {
  if (failed_ || open_) return false;
  if (!thread_.joinable()) {
    if (!OnMoreThanOneProcessor()) {
      failed_ = true;
      return false;
    }
    try {
      thread_ = fw::CrashSignals::StartThread([this] { Loop(); });
    } catch (const std::system_error&) {
      failed_ = true;
      return false;
    }
  }
  run_ = run;
  job_ = job;
  open_ = true;
  posted_.fetch_add(1, std::memory_order_release);
  posted_.notify_one();
  return true;
}

bool private_pass_worker::Finish() noexcept {
  if (!open_) return false;
  open_ = false;
  const uint32_t posted = posted_.load(std::memory_order_relaxed);
  uint32_t before = posted - 1;
  // Closed before the worker came to it: it never starts.
  if (taken_.compare_exchange_strong(before, posted, std::memory_order_acq_rel)) return false;
  for (uint32_t ended = ended_.load(std::memory_order_acquire); ended != posted;
       ended = ended_.load(std::memory_order_acquire))
    ended_.wait(ended, std::memory_order_acquire);
  return true;
}

void private_pass_worker::Loop() noexcept {
  uint32_t seen = 0;
  for (;;) {
    posted_.wait(seen, std::memory_order_acquire);
    const uint32_t posted = posted_.load(std::memory_order_acquire);
    seen = posted;
    if (quit_.load(std::memory_order_relaxed)) return;
    // A job closed meanwhile is not run; each job is taken once, by the
    // worker or by Finish, before the next is posted.
    uint32_t before = posted - 1;
    if (!taken_.compare_exchange_strong(before, posted, std::memory_order_acq_rel)) continue;
    run_(job_);
    ended_.store(posted, std::memory_order_release);
    ended_.notify_one();
  }
}

}  // namespace RBGLSprites
