#pragma once
// Whether the mouse pointer can be seen on an X display now: the cursor the
// server shows under the pointer has a pixel that is not transparent. Kept
// apart from the Qt-based driver: the X headers' macros clash with Qt's.

#include <string>

namespace programdriver {

// False also when the display cannot be opened.
bool PointerShown(const std::string& display);

}  // namespace programdriver
