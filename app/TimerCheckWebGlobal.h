#pragma once
// The background check that repeats every 12 hours while the program runs:
// the silent update check (when "CheckUpdatesAtStartup" is on) and the
// maker's notices (unless "WebNoticesCheckDisabled"). It does nothing until
// start-up has finished. A new timer does not run until its mode is set.

#include "framework/system/Timer.h"

class TimerCheckWebGlobal final : public fw::Timer {
 public:
  static constexpr int64_t kPeriodMs = 43'200'000;
  TimerCheckWebGlobal();
  // The check itself (the timer's Action).
  static void Check();
};
