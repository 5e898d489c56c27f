/*
 * BeginWaitForSize stores the target and start time, changes the window and starts the repeating
 * timer. Each firing runs Poll, which reads the window's rectangle back through xInterface. A
 * match and a timeout both end in FinishUp.
 */
#include "ui/TimerWindowResizeWait.h"

#include "framework/base/System.h"

#include "core/GlobalMethods.h"

#include "ui/WindowTVX.h"

#include <string>

TimerWindowResizeWait::TimerWindowResizeWait() {
  Action = [this] { Poll(); };
}

void TimerWindowResizeWait::BeginWaitForSize(WindowTVX& window, WindowDimensionsTVX dimensions) {
  // Stored before the window changes, so a Poll during the setters, with an earlier wait still
  // running, already uses the new target and time.
  DestinationDimensions = dimensions;
  StartedMicroseconds = fw::System::Microseconds();
  if (dimensions.HeightGiven || window.Height() < window.MinimumHeight())
    window.SetHeightTVX(dimensions.Height);
  if (dimensions.TopGiven) window.SetTopTVX(dimensions.Top);
  if (dimensions.LeftGiven) window.SetLeftTVX(dimensions.Left);
  if (dimensions.WidthGiven || window.Width() < window.MinimumWidth())
    window.SetWidthTVX(dimensions.Width);
  SetPeriod(kPollPeriod);
  SetRunMode(RunModes::Multiple);
}

void TimerWindowResizeWait::Poll() {
  // Keeps a poll after the end from completing twice.
  if (RunMode() == RunModes::Off) return;
  const double now = fw::System::Microseconds();
  int64_t top = 0;
  int64_t left = 0;
  int64_t width = 0;
  int64_t height = 0;
  if (xInterface) xInterface->Interface_GetWindowRect(top, left, width, height);
  const WindowDimensionsTVX& d = DestinationDimensions;
  const double deadline = StartedMicroseconds + kGiveUpAfter;
  // Tested before the match, so a late poll takes this path even if the size is right.
  if (now >= deadline) {
    if (GlobalMethods::DebuggingEnabledTVX()) {
      fw::System::DebugLog("Timed out waiting for window to resize");
      fw::System::DebugLog("Desired/Current Top: " + std::to_string(d.Top) + "/" + std::to_string(top));
      fw::System::DebugLog("Desired/Current Left: " + std::to_string(d.Left) + "/" + std::to_string(left));
      fw::System::DebugLog("Desired/Current Width: " + std::to_string(d.Width) + "/" + std::to_string(width));
      fw::System::DebugLog("Desired/Current Height: " + std::to_string(d.Height) + "/" +
                           std::to_string(height));
    }
    FinishUp();
    return;
  }
  // Values not given are not compared; with none given, the first poll matches.
  const bool matched = (!d.TopGiven || d.Top == top) && (!d.LeftGiven || d.Left == left) &&
                       (!d.WidthGiven || d.Width == width) && (!d.HeightGiven || d.Height == height);
  if (matched) FinishUp();
}

void TimerWindowResizeWait::FinishUp() {
  // Off before the callback, so a wait begun inside it keeps running.
  SetRunMode(RunModes::Off);
  if (xInterface) xInterface->Interface_PositioningComplete();
}
