#pragma once
// Putting one CRTC into a mode the way a user's own mode change does it: the
// X screen is made to fit the monitors afterwards. A CRTC must lie inside the
// screen, so a larger mode needs the screen grown first, and a smaller one
// leaves it shrunk after; a screen left larger than the monitors shows would
// let the pointer wander where no monitor looks. Shared by the display-mode
// back end and the guardian, so both restore the same way. Xlib only.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace fw::randr {

// The size of a mode as the CRTC shows it (a quarter turn swaps the sides).
struct Extent {
  int Width = 0;
  int Height = 0;
};

// The screen size that just holds every enabled CRTC when `crtc` shows a
// mode of `modeExtent` at its present origin; the other CRTCs keep theirs.
// Never smaller than `minimum`.
[[nodiscard]] Extent FittingScreen(Display* dpy, XRRScreenResources* res, RRCrtc crtc, Extent modeExtent,
                                   Extent minimum);

// Sets `crtc` to `mode` (same origin, rotation and outputs) and the screen to
// the size that fits, under a server grab so other clients never see the
// screen and the monitors disagree. True when the server took the mode. The
// caller traps X errors (a CRTC or mode that went away).
bool SetCrtcMode(Display* dpy, XRRScreenResources* res, RRCrtc crtc, RRMode mode);

}  // namespace fw::randr
