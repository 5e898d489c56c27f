/*
 * Copies the root window of the named X display in one request and turns each pixel into 0xRRGGBB,
 * using the channel masks that the image carries. If the display cannot be opened or read, the
 * default ScreenPixels comes back, so an empty pixel vector is the sign of failure.
 */
#include "ScreenImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace programdriver {

namespace {

// A pixel's channel from its mask, scaled to 8 bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // Without this, countr_zero would give the full word width, an undefined shift.
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // Narrow channels are stretched so that full stays full: of 5 bits, 31 gives 255 and 16 gives
  // 131.
  return bits >= 8 ? uint32_t(value >> (bits - 8)) : uint32_t((value * 255) / ((1ul << bits) - 1));
}

}  // namespace

ScreenPixels ReadScreen(const std::string& display) {
  ScreenPixels screen;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return screen;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(d, root, &attributes) && attributes.width > 0 && attributes.height > 0) {
    if (XImage* image = XGetImage(d, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                                  ZPixmap)) {
      screen.width = image->width;
      screen.height = image->height;
      screen.pixels.resize(size_t(image->width) * size_t(image->height));
      size_t i = 0;
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          screen.pixels[i++] = (Channel(p, image->red_mask) << 16) | (Channel(p, image->green_mask) << 8) |
                               Channel(p, image->blue_mask);
        }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(d);
  return screen;
}

}  // namespace programdriver
