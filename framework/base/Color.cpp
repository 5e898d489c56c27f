/*
 * Converts hue, saturation and value into a packed Color and writes a Color as hexadecimal text.
 */
#include "framework/base/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fw {

// Inputs are clamped and NaN counts as 0. HSV(0.5, 1, 1) gives sector 3 with f = 0, so p = 0 and q
// = 1: RGB(0, 255, 255).
Color Color::HSV(double h, double s, double v, uint8_t alpha) noexcept {
  auto clamp01 = [](double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); };
  h = clamp01(h);
  s = clamp01(s);
  v = clamp01(v);
  double hh = h * 6.0;
  // Hue 1 is the same red as hue 0; left at 6.0 it would reach the default case and come out
  // magenta.
  if (hh >= 6.0) hh = 0.0;
  int sector = static_cast<int>(hh);
  double f = hh - sector;
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  auto byte = [](double x) { return static_cast<uint8_t>(std::lround(x * 255.0)); };
  return RGB(byte(r), byte(g), byte(b), alpha);
}

std::string Color::ToString() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&h%02X%02X%02X%02X", Alpha(), Red(), Green(), Blue());
  return buf;
}

}  // namespace fw
