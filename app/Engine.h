#pragma once
// Puts the main display into the game's mode, exactly 800 x 600, and gives
// the user's own mode back. The mode is switched only while the preference
// "SwitchResolution" is on and the display offers that exact mode (on X11;
// elsewhere the display has no modes to offer and nothing is switched).
//
// The user's mode is saved by the first switch and kept, whatever later
// switches do, until RestoreResolution puts it back; from that first switch
// on, a guardian process puts it back too should the game die first. Both
// operations re-fit the game window after a change. Main thread only.

#include "framework/controls/DisplayModes.h"

#include <optional>

namespace Engine {

inline constexpr int kGameWidth = 800;
inline constexpr int kGameHeight = 600;
inline constexpr int kGameDepth = 32;

// How long ChangeResolution waits for the display to report the new mode,
// in seconds of the framework's clock; past it the user's mode comes back.
inline double SwitchTimeoutSeconds = 5.0;

// The main display's mode is exactly width x height; False without a main
// display.
[[nodiscard]] bool IsResolution(int width, int height);
// Switches to the game's mode unless the display is in it already. Returns
// at once when called again while it waits for the display.
void ChangeResolution();
// Puts the saved user's mode back, if there is one.
void RestoreResolution();

// The saved user's mode (none while the display runs in the user's mode).
[[nodiscard]] std::optional<fw::DisplayMode> SavedMode();

}  // namespace Engine
