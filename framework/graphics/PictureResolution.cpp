#include "framework/graphics/PictureResolution.h"

#include "framework/graphics/Picture_p.h"

#include <cmath>

namespace fw::PictureResolution {

namespace {

constexpr double kInchesPerMetre = 39.3700787;

double FromDpm(int dpm) {
  // The toolkit's own default (96 dpi) or none counts as unmarked: 72.
  if (dpm <= 0 || dpm == 3780) return 72;
  // Whole dots per inch: the metric form cannot carry more precision.
  return std::round(dpm / kInchesPerMetre);
}

int ToDpm(double dpi) { return static_cast<int>(std::lround(dpi * kInchesPerMetre)); }

}  // namespace

double Horizontal(const Picture& picture) { return FromDpm(picture.Internals().Pixels().dotsPerMeterX()); }

double Vertical(const Picture& picture) { return FromDpm(picture.Internals().Pixels().dotsPerMeterY()); }

void Set(Picture& picture, double horizontal, double vertical) {
  QImage& image = picture.Internals().Writable();
  image.setDotsPerMeterX(ToDpm(horizontal));
  image.setDotsPerMeterY(ToDpm(vertical));
}

}  // namespace fw::PictureResolution
