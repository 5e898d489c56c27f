#pragma once
// What the tests of the custom-drawn controls read from their pictures, and
// the desktop appearance they draw in.

#include "framework/base/Color.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/system/UserSettings.h"

#include <algorithm>
#include <optional>

namespace uitest {

// The light or the dark appearance for as long as it lives, then the
// desktop's own again.
struct Appearance {
  explicit Appearance(bool dark) { fw::UserSettings::SetDarkModeOverride(dark); }
  ~Appearance() { fw::UserSettings::SetDarkModeOverride(std::nullopt); }
  Appearance(const Appearance&) = delete;
  Appearance& operator=(const Appearance&) = delete;
};

inline fw::Ref<fw::Picture> Filled(int w, int h, fw::Color c) {
  auto p = fw::New<fw::Picture>(w, h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->SetPixel(x, y, c);
  return p;
}

inline int Brightness(fw::Color c) { return c.Red() + c.Green() + c.Blue(); }

// The darkest pixel of a rectangle (text drawn dark shows there).
inline fw::Color Darkest(const fw::Ref<fw::Picture>& p, int x0, int y0, int x1, int y1) {
  fw::Color best = fw::Color::RGB(255, 255, 255);
  for (int y = std::max(0, y0); y < std::min(p->Height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p->Width(), x1); ++x)
      if (Brightness(p->Pixel(x, y)) < Brightness(best)) best = p->Pixel(x, y);
  return best;
}

// The number of pixels of a rectangle that hold exactly the colour.
inline int Count(const fw::Ref<fw::Picture>& p, fw::Color c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(p->Height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p->Width(), x1); ++x)
      if (p->Pixel(x, y) == c) ++n;
  return n;
}

}  // namespace uitest
