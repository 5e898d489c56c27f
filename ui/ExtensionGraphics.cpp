/*
 * Paints two-colour bands line by line and derives new pictures from existing ones by copying
 * pixels and reapplying masks. The painters step through a band and ask the interpolation
 * functions for each line's colour, while the glass fill is two such bands stacked. Functions that
 * copy pixels go through CopyPixels, which drops the mask, so they fetch it separately and apply
 * it last. Masks read white as transparent and black as opaque. Drawing, cloning and legacy
 * conversion also set the resolution of the picture they are given to 72 dpi, so the caller's
 * object changes.
 */
#include "ui/ExtensionGraphics.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/PictureResolution.h"

#include "ui/PictureTVX.h"

#include <algorithm>
#include <cmath>

namespace ExtensionGraphics {

namespace {

struct HSVValue {
  double h = 0;
  double s = 0;
  double v = 0;
};

// All three parts lie in 0 to 1. The hue is first found in sixths of the colour circle, counted
// from the largest channel, then divided by 6: pure blue gives 0 + 4, so 4 / 6 = 0.667. Greys have
// no spread between channels and keep hue 0; black also keeps saturation 0, which avoids dividing
// by zero.
HSVValue ToHSV(fw::Color c) {
  const double r = c.Red() / 255.0;
  const double g = c.Green() / 255.0;
  const double b = c.Blue() / 255.0;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  const double d = mx - mn;
  HSVValue out;
  out.v = mx;
  out.s = mx > 0 ? d / mx : 0;
  if (d > 0) {
    double h = 0;
    if (mx == r) {
      h = (g - b) / d;
      // Reds leaning to blue come out negative and are moved to the top of the circle: red 1,
      // green 0, blue 0.5 gives -0.5, then 5.5, a hue of 0.917.
      if (h < 0) h += 6;
    } else if (mx == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    out.h = h / 6.0;
  }
  return out;
}

// Writes to the picture passed in, not to a copy, so any other holder of the same picture sees the
// new resolution.
void Mark72(const fw::Ref<fw::Picture>& p) { fw::PictureResolution::Set(*p, 72, 72); }

// A picture of the source's size holding its pixels, with no mask.
fw::Ref<fw::Picture> CopyPixels(const fw::Ref<fw::Picture>& source, int depth) {
  auto out = fw::New<fw::Picture>(source->Width(), source->Height(), depth);
  for (int y = 0; y < source->Height(); ++y)
    for (int x = 0; x < source->Width(); ++x) out->SetPixel(x, y, source->Pixel(x, y));
  return out;
}

void RequirePicture(const fw::Ref<fw::Picture>& picture) {
  if (picture.IsNil()) throw fw::NilObjectException("No picture");
}

}  // namespace

// The weights are i / n for the end and (n - i) / n for the start, so i = 0 gives the start and i
// = n the end. With n = 0 the start colour is returned instead of dividing by zero. From 0 to 255
// at step 1 of 4 a channel is 63.75, cut to 63. For i outside 0 to n a channel can leave the byte
// range, and the mask then wraps it rather than clamping.
fw::Color InterpolateRGB(fw::Color start, fw::Color end, int64_t i, int64_t n) {
  const double we = n != 0 ? static_cast<double>(i) / static_cast<double>(n) : 0;
  const double ws = n != 0 ? static_cast<double>(n - i) / static_cast<double>(n) : 1;
  auto mix = [&](int a, int b) {
    return static_cast<uint8_t>(static_cast<int>(std::trunc(a * ws + b * we)) & 0xff);
  };
  return fw::Color::RGB(mix(start.Red(), end.Red()), mix(start.Green(), end.Green()),
                        mix(start.Blue(), end.Blue()));
}

// Uses the same weights as the RGB version. A grey or white end counts as hue 0, so fading to it
// also moves the hue: halfway from blue to white the hue is 0.333, a pale green, not a pale blue.
fw::Color InterpolateHSV(fw::Color start, fw::Color end, int64_t i, int64_t n) {
  const double we = n != 0 ? static_cast<double>(i) / static_cast<double>(n) : 0;
  const double ws = n != 0 ? static_cast<double>(n - i) / static_cast<double>(n) : 1;
  const HSVValue a = ToHSV(start);
  const HSVValue b = ToHSV(end);
  // Hue as a plain number: from 0.9 to 0.1 the band passes through 0.5.
  return fw::Color::HSV(a.h * ws + b.h * we, a.s * ws + b.s * we, a.v * ws + b.v * we);
}

// The vertical flag describes the lines, not the direction of change: vertical lines make a band
// that changes from left to right. A firstStep above 0 skips lines without shifting the rest, so
// with 2 the first line lies two units in and already has the colour of step 2.
void PaintGradientTVX(fw::Graphics& g, int64_t firstStep, int64_t height, int64_t top,
                      fw::Color start, fw::Color end, int64_t left, int64_t width, bool vertical) {
  if (!vertical) {
    // The right end is inclusive: left 10 and width 5 end at 14. A width of -1 runs to the
    // graphics' full width, wherever left is.
    const int64_t right = width == -1 ? static_cast<int64_t>(g.Width()) : left + width - 1;
    // The loop includes the last step, so from firstStep 0 it draws height + 1 lines, the last in
    // the exact end colour.
    for (int64_t i = firstStep; i <= height; ++i) {
      g.SetForeColor(InterpolateRGB(start, end, i, height));
      g.DrawLine(static_cast<double>(left), static_cast<double>(top + i), static_cast<double>(right),
                 static_cast<double>(top + i));
    }
    return;
  }
  for (int64_t i = firstStep; i <= width; ++i) {
    g.SetForeColor(InterpolateHSV(start, end, i, width));
    g.DrawLine(static_cast<double>(left + i), static_cast<double>(top), static_cast<double>(left + i),
               static_cast<double>(height - 1 - top));
  }
}

void PaintGradientNewTVX(fw::Graphics& g, bool vertical, int64_t left, int64_t top, int64_t width,
                         int64_t height, fw::Color start, fw::Color end, int64_t firstStep,
                         bool /*systemGradient*/) {
  // Lines are one unit apart, so the pen must be one wide for each to keep its own colour. The pen
  // width and the last fore colour stay set on the graphics afterwards.
  g.SetPenWidth(1);
  if (vertical) {
    for (int64_t i = firstStep; i <= width; ++i) {
      g.SetForeColor(InterpolateHSV(start, end, i, width));
      g.DrawLine(static_cast<double>(left + i), static_cast<double>(top), static_cast<double>(left + i),
                 static_cast<double>(top + height));
    }
    return;
  }
  // No native vector context stands behind a drawing target here, so the
  // system gradient is always the band of lines.
  const int64_t right = width == -1 ? static_cast<int64_t>(g.Width()) : left + width - 1;
  // Stops one short of height, so the band fills exactly height rows and a second band can start
  // right below it. The end colour itself is not reached: black to white over 4 rows gives 0, 63,
  // 127 and 191.
  for (int64_t i = firstStep; i <= height - 1; ++i) {
    g.SetForeColor(InterpolateRGB(start, end, i, height));
    g.DrawLine(static_cast<double>(left), static_cast<double>(top + i), static_cast<double>(right),
               static_cast<double>(top + i));
  }
}

void PaintGlassTVX(fw::Graphics& g, int64_t left, int64_t top, int64_t width, int64_t height,
                   fw::Color upperStart, fw::Color upperEnd, fw::Color lowerStart, fw::Color lowerEnd,
                   bool systemGradient) {
  // The upper half is rounded down and the lower takes the remainder, so no row is lost: height 25
  // splits into 12 and 13.
  const int64_t upper = static_cast<int64_t>(std::floor(static_cast<double>(height) * 0.5));
  const int64_t lower = height - upper;
  PaintGradientNewTVX(g, false, left, top, width, upper, upperStart, upperEnd, 0, systemGradient);
  PaintGradientNewTVX(g, false, left, top + upper, width, lower, lowerStart, lowerEnd, 0, systemGradient);
}

// A nil picture draws nothing, but a picture lacking the bitmap for this factor throws. The whole
// bitmap is drawn at its pixel size divided by the factor, so a 64-pixel 2x bitmap covers 32 units
// at factor 2. Factors below 1 count as 1.
void DrawPictureTVX(fw::Graphics& g, const fw::Ref<PictureTVX>& picture, int64_t x, int64_t y,
                    int64_t scaleFactor) {
  if (picture.IsNil()) return;
  fw::Ref<fw::Picture> chosen = scaleFactor >= 2 ? picture->Pic2x : picture->Pic;
  if (chosen.IsNil()) throw fw::NilObjectException("The picture lacks the resolution asked for");
  Mark72(chosen);
  const double scale = static_cast<double>(std::max<int64_t>(1, scaleFactor));
  g.DrawPicture(chosen, static_cast<double>(x), static_cast<double>(y), chosen->Width() / scale,
                chosen->Height() / scale, 0, 0, chosen->Width(), chosen->Height());
}

fw::Ref<fw::Picture> MakeDisabledTVX(const fw::Ref<fw::Picture>& picture) {
  RequirePicture(picture);
  // A quarter of the source's opacity: colours kept, the mask lightened.
  auto out = CopyPixels(picture, 32);
  fw::Ref<fw::Picture> srcMask = picture->CopyMask();
  auto mask = fw::New<fw::Picture>(picture->Width(), picture->Height(), 32);
  for (int y = 0; y < picture->Height(); ++y) {
    for (int x = 0; x < picture->Width(); ++x) {
      // A source without a mask counts as fully opaque. Opaque pixels get mask grey 191 (255 *
      // 0.75, rounded) and fully transparent ones stay at 255, so the picture's outline is kept.
      const int srcTransparency = srcMask ? srcMask->Pixel(x, y).Red() : 0;
      const double opacity = (255 - srcTransparency) / 255.0 * 0.25;
      const auto grey = static_cast<uint8_t>(std::lround(255.0 * (1.0 - opacity)));
      mask->SetPixel(x, y, fw::Color::RGB(grey, grey, grey));
    }
  }
  out->ApplyMask(mask);
  // The copy is a new picture, so it takes over the source's resolution here; the source keeps its
  // own.
  fw::PictureResolution::Set(*out, fw::PictureResolution::Horizontal(*picture),
                             fw::PictureResolution::Vertical(*picture));
  return out;
}

// Fits the picture into width by height without distorting it. The result may be the very picture
// passed in, when it already fits and neither enlarge nor exact is set, so callers must not assume
// a fresh copy. Nil gives nil.
fw::Ref<fw::Picture> ScaleTVX(const fw::Ref<fw::Picture>& picture, int64_t width, int64_t height,
                              bool enlarge, bool centre, bool exact, bool /*unused*/) {
  if (picture.IsNil()) return nullptr;
  const int64_t w = picture->Width();
  const int64_t h = picture->Height();
  if (w == width && h == height) return CloneTVX(picture);
  // The smaller ratio wins so that both sides fit: 200 by 100 into 50 by 50 gives 0.25, hence 50
  // by 25.
  const double ratio = std::min(static_cast<double>(width) / static_cast<double>(std::max<int64_t>(w, 1)),
                                static_cast<double>(height) / static_cast<double>(std::max<int64_t>(h, 1)));
  int64_t nw = w;
  int64_t nh = h;
  if (width < w || height < h || enlarge) {
    // At least one pixel is kept per side: 1000 by 2 into 100 by 100 would otherwise round down to
    // a height of 0.
    nw = std::max<int64_t>(static_cast<int64_t>(std::floor(static_cast<double>(w) * ratio)), 1);
    nh = std::max<int64_t>(static_cast<int64_t>(std::floor(static_cast<double>(h) * ratio)), 1);
  } else if (!exact) {
    return picture;
  }
  // With the exact flag the picture keeps its proportions on a canvas of the
  // requested size, centred when asked.
  const int64_t cw = exact ? width : nw;
  const int64_t ch = exact ? height : nh;
  auto out = fw::New<fw::Picture>(static_cast<int>(cw), static_cast<int>(ch), 32);
  // Without exact the canvas equals the scaled size and the offsets are 0, so centring has an
  // effect only with exact: 50 by 25 on a 50 by 50 canvas is drawn 12.5 down.
  const double ox = centre ? static_cast<double>(cw - nw) / 2.0 : 0;
  const double oy = centre ? static_cast<double>(ch - nh) / 2.0 : 0;
  out->Graphics()->DrawPicture(picture, ox, oy, static_cast<double>(nw), static_cast<double>(nh), 0, 0,
                               static_cast<double>(w), static_cast<double>(h));
  if (fw::Ref<fw::Picture> mask = picture->CopyMask()) {
    auto scaledMask = fw::New<fw::Picture>(static_cast<int>(cw), static_cast<int>(ch), 32);
    // Outside the drawn picture the canvas stays transparent.
    scaledMask->Graphics()->SetForeColor(fw::Color::RGB(255, 255, 255));
    scaledMask->Graphics()->FillRectangle(0, 0, static_cast<double>(cw), static_cast<double>(ch));
    // The mask is drawn with the same offsets and sizes as the colours, or the transparency would
    // be displaced against the picture.
    scaledMask->Graphics()->DrawPicture(mask, ox, oy, static_cast<double>(nw), static_cast<double>(nh), 0, 0,
                                        static_cast<double>(w), static_cast<double>(h));
    out->ApplyMask(scaledMask);
  }
  return out;
}

fw::Ref<fw::Picture> MakeLegacyPictureTVX(const fw::Ref<fw::Picture>& picture) {
  RequirePicture(picture);
  Mark72(picture);
  // A reported depth of 0 is replaced by 32 for the new picture. This is the one difference from
  // CloneTVX, which passes the depth on unchanged.
  const int depth = picture->Depth() == 0 ? 32 : picture->Depth();
  auto out = CopyPixels(picture, depth);
  Mark72(out);
  if (fw::Ref<fw::Picture> mask = picture->CopyMask()) {
    Mark72(mask);
    out->ApplyMask(mask);
  }
  return out;
}

fw::Ref<fw::Picture> CloneTVX(const fw::Ref<fw::Picture>& picture) {
  RequirePicture(picture);
  Mark72(picture);
  auto out = CopyPixels(picture, picture->Depth());
  Mark72(out);
  if (fw::Ref<fw::Picture> mask = picture->CopyMask()) {
    Mark72(mask);
    out->ApplyMask(mask);
  }
  return out;
}

}  // namespace ExtensionGraphics
