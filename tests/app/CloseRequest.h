#pragma once
// Asks an X window to close the way a window manager's close button does:
// a WM_DELETE_WINDOW message from the WM_PROTOCOLS family, sent to the
// window itself. Kept apart from the Qt-based driver: the X headers' macros
// clash with Qt's.

#include <string>

namespace programdriver {

// False when the display cannot be opened or the window id is not a number.
bool RequestClose(const std::string& display, const std::string& windowId);

}  // namespace programdriver
