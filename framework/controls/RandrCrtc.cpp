/*
 * Changes the mode of one CRTC and resizes the X screen around it. SetCrtcMode looks up the mode's
 * size, asks FittingScreen for the size that holds the enabled CRTCs, grows the screen where
 * needed, sets the mode and then trims the screen to fit. If the server refuses the mode, the
 * screen goes back to its earlier size.
 */
#include "framework/controls/RandrCrtc_p.h"

#include <algorithm>
#include <cmath>

namespace fw::randr {

namespace {

bool Sideways(Rotation rotation) { return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

Extent RootSize(Display* dpy) {
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  // A failed query gives an extent of 0 by 0.
  if (!XGetGeometry(dpy, DefaultRootWindow(dpy), &root, &x, &y, &w, &h, &border, &depth)) return {};
  return {static_cast<int>(w), static_cast<int>(h)};
}

// The server asks for the screen's physical size too; keep the pixels'
// physical size as it is.
void ResizeScreen(Display* dpy, Extent to) {
  const int screen = DefaultScreen(dpy);
  const int widthPx = DisplayWidth(dpy, screen), heightPx = DisplayHeight(dpy, screen);
  const int widthMm = DisplayWidthMM(dpy, screen), heightMm = DisplayHeightMM(dpy, screen);
  // A server that reports no physical size gets the common 96 pixels an inch.
  const double mmPerPixelX = widthPx > 0 && widthMm > 0 ? widthMm / static_cast<double>(widthPx) : 25.4 / 96;
  const double mmPerPixelY = heightPx > 0 && heightMm > 0 ? heightMm / static_cast<double>(heightPx) : 25.4 / 96;
  // At 96 pixels an inch, a width of 1920 becomes 508 mm. The lower bound of 1 keeps a tiny screen
  // from rounding to no size at all.
  XRRSetScreenSize(dpy, DefaultRootWindow(dpy), to.Width, to.Height,
                   std::max(1, static_cast<int>(std::lround(to.Width * mmPerPixelX))),
                   std::max(1, static_cast<int>(std::lround(to.Height * mmPerPixelY))));
}

}  // namespace

// With a 1920x1080 monitor at 0,0 and `crtc` at 1920,0 going to 1280x1024, the result is
// 3200x1080.
Extent FittingScreen(Display* dpy, XRRScreenResources* res, RRCrtc crtc, Extent modeExtent, Extent minimum) {
  Extent box = minimum;
  for (int i = 0; i < res->ncrtc; ++i) {
    XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, res, res->crtcs[i]);
    if (!info) continue;
    // Counted even when it is switched off now, because it is about to show the mode.
    if (res->crtcs[i] == crtc) {
      box.Width = std::max(box.Width, info->x + modeExtent.Width);
      box.Height = std::max(box.Height, info->y + modeExtent.Height);
    } else if (info->mode != 0) {
      box.Width = std::max(box.Width, info->x + static_cast<int>(info->width));
      box.Height = std::max(box.Height, info->y + static_cast<int>(info->height));
    }
    XRRFreeCrtcInfo(info);
  }
  return box;
}

bool SetCrtcMode(Display* dpy, XRRScreenResources* res, RRCrtc crtc, RRMode mode) {
  XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, res, crtc);
  if (!info) return false;
  Extent extent;
  bool known = false;
  for (int i = 0; i < res->nmode; ++i) {
    if (res->modes[i].id != mode) continue;
    known = true;
    extent = {static_cast<int>(res->modes[i].width), static_cast<int>(res->modes[i].height)};
    // Mode sizes are given unrotated, while a CRTC turned a quarter covers the swapped sides on
    // the screen.
    if (Sideways(info->rotation)) std::swap(extent.Width, extent.Height);
  }
  if (!known) {
    XRRFreeCrtcInfo(info);
    return false;
  }
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  if (!XRRGetScreenSizeRange(dpy, DefaultRootWindow(dpy), &minW, &minH, &maxW, &maxH)) minW = minH = 1;
  const Extent target = FittingScreen(dpy, res, crtc, extent, {minW, minH});
  XGrabServer(dpy);
  // Asked of the server after the grab, so no other client can change the size before it is used.
  const Extent before = RootSize(dpy);
  // The larger of old and new in each direction holds the CRTC both before and after the change.
  // Going from 1920x1080 to 1280x1440 on a single monitor grows the screen to 1920x1440, sets the
  // mode, then shrinks it to 1280x1440.
  const Extent grown{std::max(before.Width, target.Width), std::max(before.Height, target.Height)};
  const bool grow = grown.Width != before.Width || grown.Height != before.Height;
  if (grow) ResizeScreen(dpy, grown);
  const bool ok = XRRSetCrtcConfig(dpy, res, crtc, CurrentTime, info->x, info->y, mode, info->rotation, info->outputs,
                                   info->noutput) == RRSetConfigSuccess;
  if (ok && (target.Width != grown.Width || target.Height != grown.Height)) ResizeScreen(dpy, target);
  if (!ok && grow) ResizeScreen(dpy, before);
  XUngrabServer(dpy);
  // Waits until the server has handled the requests, so that errors from them arrive while the
  // caller's trap is still in place.
  XSync(dpy, False);
  XRRFreeCrtcInfo(info);
  return ok;
}

}  // namespace fw::randr
