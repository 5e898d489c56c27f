#pragma once
// The openers of the help, about and rating windows, which the application's
// commands (the Help menu, the preferences window's help button, the late
// start-up's rating prompt) call. Main thread only.

#include "framework/Ref.h"

#include <functional>

class WindowTVX;

namespace UtilityWindows {

// Brings an open about window forward, else makes one and shows it.
void ShowAboutWindow();
// Makes a help window, starts its manual loading and shows it.
void ShowLocalHelpViewer();
// The rating prompt: nothing once the player rated or asked not to be
// asked; otherwise a new rating window once more than 14 days have passed
// since the last prompt ("AppStoreRateLastAsk"), or before the first prompt
// since the first use (recorded by the first call when missing), and then
// the time of this prompt is recorded.
void AskToRate();

// How these windows and the notices come on screen: shown at once unless
// the application puts a way of its own in place (one that keeps them off a
// game being played).
inline std::function<void(const fw::Ref<WindowTVX>& window)> Present;
void PresentWindow(const fw::Ref<WindowTVX>& window);

}  // namespace UtilityWindows
