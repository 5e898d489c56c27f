/*
 * StartWaiting restarts the clock and the timer; Poll then ends the wait through StopTimer.
 */
#include "ui/TimerWindowWaitNotFullScreen.h"

#include "framework/base/System.h"

#include "ui/WindowTVX.h"

TimerWindowWaitNotFullScreen::TimerWindowWaitNotFullScreen() {
  SetPeriod(kPollPeriod);
  Action = [this] { Poll(); };
}

void TimerWindowWaitNotFullScreen::StartWaiting() {
  started_ = fw::System::Microseconds();
  gaveUp_ = false;
  SetPeriod(kPollPeriod);
  SetRunMode(RunModes::Multiple);
}

void TimerWindowWaitNotFullScreen::Poll() {
  if (RunMode() == RunModes::Off || !xInterface) return;
  // Tested before the time limit, so a late exit still leaves gaveUp_ false.
  if (!xInterface->Interface_IsFullScreen()) {
    StopTimer();
    return;
  }
  if (fw::System::Microseconds() - started_ >= kGiveUpAfter) {
    gaveUp_ = true;
    StopTimer();
  }
}

void TimerWindowWaitNotFullScreen::StopTimer() {
  // Off first, so a Poll during the close returns at once.
  SetRunMode(RunModes::Off);
  if (xInterface) xInterface->Interface_CloseAsFullScreenExited();
}
