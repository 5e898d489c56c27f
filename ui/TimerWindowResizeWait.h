#pragma once
// Applies a requested geometry to its window, then watches the window until
// it reports exactly the given values, giving up 5 seconds after the start
// (read from the framework's clock). Either way it ends with the window's
// PositioningComplete. It polls at a humane period, never a busy one.

#include "framework/system/Timer.h"

#include "core/WindowDimensionsTVX.h"

class TimerWindowResizeWaitInterface;
class WindowTVX;

class TimerWindowResizeWait final : public fw::Timer {
 public:
  // The period of a running wait, in milliseconds.
  static constexpr int64_t kPollPeriod = 10;
  // How long a wait lasts at most, in microseconds.
  static constexpr double kGiveUpAfter = 5.0e6;

  TimerWindowResizeWait();

  // Back reference to the owning window; never owning.
  TimerWindowResizeWaitInterface* xInterface = nullptr;
  WindowDimensionsTVX DestinationDimensions;
  // Microseconds (fw::System) when the current wait began; < 0 before any.
  double StartedMicroseconds = -1;

  virtual void BeginWaitForSize(WindowTVX& window, WindowDimensionsTVX dimensions);
  virtual void FinishUp();

  // One firing; public so that the window can poll at once after a change.
  void Poll();
};
