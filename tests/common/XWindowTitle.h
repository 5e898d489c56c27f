#pragma once
// The title of a window as another client of the X server reads it (what a
// window manager shows): its _NET_WM_NAME, else its WM_NAME. Empty when it
// has neither or the display cannot be opened. Xlib stays out of this
// header: its macros (KeyPress, None, Bool) clash with the toolkit's names.

#include <string>

namespace veltanetest {

[[nodiscard]] std::string XWindowTitle(unsigned long window);

}  // namespace veltanetest
