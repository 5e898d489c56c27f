#pragma once
// A timer that raises Action on the main thread, from the event loop. A new
// timer is off until its RunMode is set. Period is in milliseconds; a Period
// of 0 fires as often as the loop allows, yet input, painting, posted events
// and other timers still get their turn between two firings.
//
// Action runs as an entry from the loop: an exception that leaves it goes to
// the application's UnhandledException and the timer goes on. The Action may
// change the timer's RunMode and Period, and may even destroy the timer.

#include "framework/base/Event.h"

#include <cstdint>
#include <memory>

namespace fw {

class Timer {
 public:
  // The framework's values: 0 off, 1 fires once, 2 fires repeatedly.
  enum class RunModes { Off = 0, Single = 1, Multiple = 2 };

  Timer();
  // A destroyed timer never fires again, even when it dies in its own Action.
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  [[nodiscard]] RunModes RunMode() const noexcept;
  // Off stops the timer. Single or Multiple starts counting Period from now
  // (again, when the timer was already running). A Single timer sets itself
  // Off just before its Action, so the Action may start it once more.
  void SetRunMode(RunModes mode);

  // 1000 ms until set.
  [[nodiscard]] int64_t Period() const noexcept;
  // A running timer starts counting the new period from now. Negative periods
  // count as 0; periods beyond what the loop can time (about 24 days) are cut
  // down to that.
  void SetPeriod(int64_t milliseconds);

  Event<void()> Action;

  // Sets every timer that exists now Off: nothing of the program may go on
  // under a crash report. Timers made afterwards run as usual.
  static void StopAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
