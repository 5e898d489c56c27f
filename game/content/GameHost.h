#pragma once
// What the game asks of the application that hosts it. The game never
// includes the application's code: the application fills these hooks when
// it builds the main window, and the game raises them. An unfilled hook
// does nothing (and answers 0 or False), which is what the tests rely on.
//
// Main thread only.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"

#include <cstdint>

namespace fw {
class Window;
}

namespace Veltane {
class Error;
}

namespace Veltane::GameHost {

// Asks the application to quit with that exit code; its own quit handling
// (display mode restored, windows closed, preferences saved) follows. An
// open window may keep the quit back (a typed report the user goes on
// editing): the application is then not quitting when this returns.
inline fw::Event<void(int exitCode)> Quit;
// Brings the preferences window to the front, or opens it. Returns at once.
inline fw::Event<void()> ShowPreferencesWindow;
// The late start-up steps, run every time the screen named "menu" is shown.
inline fw::Event<void()> Finalize;
// The main window's content height in pixels (0 while unfilled).
inline fw::Event<int64_t()> MainWindowHeight;
// Whether the window that hosts the game surface is the active window. The
// menu buttons ignore the mouse while it is not. When unfilled, the answer
// comes from the window itself when it is a window of the ui layer, else
// True.
inline fw::Event<bool(const fw::Ref<fw::Window>& window)> IsWindowActive;
// Shows the system's mouse cursor (the game hides it over the surface); the
// new-high-score window raises it when it opens.
inline fw::Event<void()> ShowSystemCursor;
// Content refused while the game starts, before the menu was first shown
// (the loading screen going on to the menu): the application's refusal of a
// damaged copy, which tells the user and ends the program. Unfilled, the
// error goes on to the caller.
inline fw::Event<void(const Error& error)> StartFailed;

}  // namespace Veltane::GameHost
