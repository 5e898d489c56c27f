/*
 * Opens its own short-lived connection for one look at the cursor image, so a caller that waits
 * for a change has to call again.
 */
#include "PointerState.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace programdriver {

bool PointerShown(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  bool shown = false;
  int event = 0, error = 0;
  if (XFixesQueryExtension(d, &event, &error)) {
    if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
      const long count = long(image->width) * long(image->height);
      // XFixes packs alpha into bits 24 to 31.
      for (long i = 0; i < count && !shown; ++i) shown = ((image->pixels[i] >> 24) & 0xff) != 0;
      XFree(image);
    }
  }
  XCloseDisplay(d);
  return shown;
}

}  // namespace programdriver
