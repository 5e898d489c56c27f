#pragma once
// Runs while a close waits for its window to leave full screen: on each
// firing it asks the window whether it is still in full screen and, once it
// is out, switches itself off and closes the window. Window managers do not
// always report the change, so after 2 seconds it closes the window anyway.

#include "framework/system/Timer.h"

class TimerWindowWaitNotFullScreenInterface;

class TimerWindowWaitNotFullScreen final : public fw::Timer {
 public:
  static constexpr int64_t kPollPeriod = 10;
  // Microseconds (fw::System) a close waits for the exit at most.
  static constexpr double kGiveUpAfter = 2.0e6;

  TimerWindowWaitNotFullScreen();

  // Back reference to the owning window; never owning.
  TimerWindowWaitNotFullScreenInterface* xInterface = nullptr;

  // Starts waiting (RunMode Multiple) from now.
  void StartWaiting();
  // Off, then closes the window.
  void StopTimer();
  // One firing.
  void Poll();
  // True when the last StopTimer came from the time limit.
  [[nodiscard]] bool GaveUp() const noexcept { return gaveUp_; }

 private:
  double started_ = 0;
  bool gaveUp_ = false;
};
