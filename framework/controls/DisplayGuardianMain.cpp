// The display guardian: started by the game when it switches the display
// away from the user's mode, it waits for the game to go. When the game
// dismisses it (one byte 'D' on standard input) it ends quietly; when its
// standard input ends without that byte, the game died without restoring
// the display, and the guardian puts the user's mode back on the CRTC.
//
// Usage: veltane-display-guardian <display> <crtc id> <mode id>
// No toolkit here: only Xlib and RandR, so it starts fast and stays small.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "framework/controls/RandrCrtc_p.h"

namespace {

// A CRTC or mode that is gone makes the restore fail, not the guardian die.
bool gFailed = false;
int OnError(Display*, XErrorEvent*) {
  gFailed = true;
  return 0;
}

bool Restore(const char* display, RRCrtc crtc, RRMode mode) {
  Display* dpy = XOpenDisplay(display);
  if (!dpy) return false;
  XSetErrorHandler(OnError);
  bool ok = false;
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
  if (res) {
    XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, res, crtc);
    if (info) {
      const bool already = info->mode == mode;
      XRRFreeCrtcInfo(info);
      ok = already || fw::randr::SetCrtcMode(dpy, res, crtc, mode);
    }
    XRRFreeScreenResources(res);
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return ok && !gFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <display> <crtc id> <mode id>\n", argv[0]);
    return 2;
  }
  // The signals that end the game (a Ctrl-C, a hang-up, a kill of its
  // group) must not end the guardian before it has done its work.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  const auto crtc = static_cast<RRCrtc>(std::strtoull(argv[2], nullptr, 10));
  const auto mode = static_cast<RRMode>(std::strtoull(argv[3], nullptr, 10));
  char c = 0;
  for (;;) {
    const ssize_t n = read(0, &c, 1);
    if (n == 1 && c == 'D') return 0;
    if (n == 0) break;
    if (n < 0 && errno != EINTR) break;
  }
  return Restore(argv[1], crtc, mode) ? 0 : 1;
}
