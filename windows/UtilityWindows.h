#pragma once
// The openers of the help, about and rating windows and the way the notice
// windows come on screen. RegisterHooks hands the openers to the commands
// below (the Help menu, the preferences window's help button, the late
// start-up's rating prompt). Main thread only.

#include "framework/base/Ref.h"

class WindowTVX;

namespace UtilityWindows {

// Brings an open about window forward, else makes one and shows it.
void ShowAboutWindow();
// Brings an open help window forward, else makes one, starts its manual
// loading and shows it.
void ShowLocalHelpViewer();
// A new rating prompt, held while a game is being played.
void ShowRateWindow();
// Shows a window that a background check opened: at once at the menu,
// otherwise once the menu is shown again, never over a game being played.
void ShowWhenFree(const fw::Ref<WindowTVX>& window);

// Fills the about, help viewer and rating hooks.
void RegisterHooks();

}  // namespace UtilityWindows
