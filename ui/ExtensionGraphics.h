#pragma once
// Stateless picture and drawing helpers: two-colour gradients (RGB for
// horizontal lines, HSV for vertical ones), glass fills, dual-resolution
// pictures at a scale factor, and disabled, scaled, legacy and copied
// pictures. Resolutions are in dots per inch.

#include "framework/base/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <cstdint>

class PictureTVX;

namespace ExtensionGraphics {

void PaintGradientTVX(fw::Graphics& g, int64_t firstStep, int64_t height, int64_t top,
                      fw::Color start, fw::Color end, int64_t left, int64_t width, bool vertical);
void PaintGradientNewTVX(fw::Graphics& g, bool vertical, int64_t left, int64_t top, int64_t width,
                         int64_t height, fw::Color start, fw::Color end, int64_t firstStep,
                         bool systemGradient);
void PaintGlassTVX(fw::Graphics& g, int64_t left, int64_t top, int64_t width, int64_t height,
                   fw::Color upperStart, fw::Color upperEnd, fw::Color lowerStart,
                   fw::Color lowerEnd, bool systemGradient);
void DrawPictureTVX(fw::Graphics& g, const fw::Ref<PictureTVX>& picture, int64_t x, int64_t y,
                    int64_t scaleFactor);
[[nodiscard]] fw::Ref<fw::Picture> MakeDisabledTVX(const fw::Ref<fw::Picture>& picture);
[[nodiscard]] fw::Ref<fw::Picture> ScaleTVX(const fw::Ref<fw::Picture>& picture, int64_t width,
                                            int64_t height, bool enlarge, bool centre = false,
                                            bool exact = false, bool unused = false);
[[nodiscard]] fw::Ref<fw::Picture> MakeLegacyPictureTVX(const fw::Ref<fw::Picture>& picture);
[[nodiscard]] fw::Ref<fw::Picture> CloneTVX(const fw::Ref<fw::Picture>& picture);

// The colour of line i of n (RGB: channels truncated; HSV: hue without
// wrap-around).
[[nodiscard]] fw::Color InterpolateRGB(fw::Color start, fw::Color end, int64_t i, int64_t n);
[[nodiscard]] fw::Color InterpolateHSV(fw::Color start, fw::Color end, int64_t i, int64_t n);

}  // namespace ExtensionGraphics
