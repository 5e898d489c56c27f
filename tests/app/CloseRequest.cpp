/*
 * Turns a window id given as text into a WM_DELETE_WINDOW client message, over a display
 * connection opened and closed within the call.
 */
#include "CloseRequest.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace programdriver {

bool RequestClose(const std::string& display, const std::string& windowId) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(windowId.c_str(), &end, 0);
  // Base 0 reads "0x1a" and "26" alike. Empty text needs its own check, as parsing it also leaves
  // end at the terminator.
  if (windowId.empty() || *end != '\0') return false;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, id, False, NoEventMask, &event) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

}  // namespace programdriver
