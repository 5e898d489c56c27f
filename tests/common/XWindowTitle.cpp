/*
 * Opens a connection of its own for each call, reads the UTF-8 title property and falls back to
 * the older name when that yields nothing.
 */
#include "tests/common/XWindowTitle.h"

#include <X11/Xlib.h>

namespace veltanetest {

std::string XWindowTitle(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  std::string title;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 16384 bytes are read. A property of another type
  // returns no items, which leaves the title empty for the fallback.
  if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &items, &after, &data) ==
          Success &&
      data && format == 8)
    title.assign(reinterpret_cast<const char*>(data), items);
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) title = name;
    if (name) XFree(name);
  }
  XCloseDisplay(display);
  return title;
}

}  // namespace veltanetest
