/*
 * Keeps two pictures of one image in step by carrying out each change twice, the second time with
 * doubled lengths. Pictures are fetched through Need, which turns a nil reference into an
 * exception. Font settings live in the two text renderers while the fore colour lives in each
 * picture's graphics, so a text draw combines both sources. Derived pairs are built by the
 * two-picture constructor, which leaves them with fresh text settings.
 */
#include "ui/PictureTVX.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PictureResolution.h"

#include "ui/ExtensionGraphics.h"

#include <cmath>

namespace {

// Returns the reference it was given, so a call can check and use the picture in one expression.
const fw::Ref<fw::Picture>& Need(const fw::Ref<fw::Picture>& p) {
  if (!p) throw fw::NilObjectException("The picture pair lacks a picture");
  return p;
}

// A new picture of the same pixels without a mask, mirrored left to right
// when asked, colours inverted when asked.
fw::Ref<fw::Picture> Transformed(const fw::Ref<fw::Picture>& src, bool mirror, bool invert) {
  auto out = fw::New<fw::Picture>(src->Width(), src->Height(), 32);
  const int w = src->Width();
  for (int y = 0; y < src->Height(); ++y) {
    for (int x = 0; x < w; ++x) {
      // Reads from the opposite column when mirroring: at width 4, x = 0 takes column 3 and x = 3
      // takes column 0.
      fw::Color c = src->Pixel(mirror ? w - 1 - x : x, y);
      // Each channel becomes its distance from 255, so 200, 0, 255 turns into 55, 255, 0.
      if (invert) c = fw::Color::RGB(255 - c.Red(), 255 - c.Green(), 255 - c.Blue());
      out->SetPixel(x, y, c);
    }
  }
  return out;
}

}  // namespace

PictureTVX::PictureTVX(const fw::Ref<fw::Picture>& pic, const fw::Ref<fw::Picture>& pic2x) : Pic(pic), Pic2x(pic2x) {
  if (Pic.IsNil() && Pic2x.IsNil()) throw fw::NilObjectException("A picture needs at least one resolution");
  if (Pic.IsNil()) {
    // Integer division drops an odd pixel: a 33 pixel wide Pic2x gives a 16 pixel wide Pic. Pic2x
    // is sure to exist here because of the check above.
    Pic = ExtensionGraphics::ScaleTVX(Pic2x, Pic2x->Width() / 2, Pic2x->Height() / 2, false, false, false, false);
  }
  if (Pic2x.IsNil()) {
    Pic2x = ExtensionGraphics::ScaleTVX(Pic, Pic->Width() * 2, Pic->Height() * 2, true, false, false, false);
  }
  fw::PictureResolution::Set(*Pic, 72, 72);
  fw::PictureResolution::Set(*Pic2x, 72, 72);
  // Starts the 2x renderer at twice the default size, so text keeps the same proportions on both
  // pictures before a size is set.
  text2x_.SetTextSize(text1x_.TextSize() * 2);
}

int64_t PictureTVX::WidthTVX() const { return Need(Pic)->Width(); }
int64_t PictureTVX::HeightTVX() const { return Need(Pic)->Height(); }

void PictureTVX::DrawTextTVX(const std::string& text, int64_t x, int64_t y, int64_t wrapWidth, bool condense) {
  // With x 10, y 20 and wrap width 100, the 2x call below gets 20, 40 and 200. Each colour comes
  // from the picture's own graphics, where SetForeColorTVX puts it.
  text1x_.DrawString(Need(Pic), text, static_cast<double>(x), static_cast<double>(y),
                     static_cast<double>(wrapWidth), condense, Pic->Graphics()->ForeColor());
  text2x_.DrawString(Need(Pic2x), text, static_cast<double>(x * 2), static_cast<double>(y * 2),
                     static_cast<double>(wrapWidth * 2), condense, Pic2x->Graphics()->ForeColor());
}

void PictureTVX::SetTextFontTVX(const std::string& name) {
  // The renderer is not given the picture here, so Need is called for its check alone.
  Need(Pic);
  text1x_.SetTextFont(name);
  Need(Pic2x);
  text2x_.SetTextFont(name);
}

std::string PictureTVX::TextFontTVX() const {
  Need(Pic);
  return text1x_.TextFont();
}

void PictureTVX::SetFontSizeTVX(double size) {
  Need(Pic);
  text1x_.SetTextSize(static_cast<float>(size));
  Need(Pic2x);
  // A size of 12 becomes 24 here, while FontSizeTVX reports the 12 of the 1x renderer.
  text2x_.SetTextSize(static_cast<float>(size * 2));
}

double PictureTVX::FontSizeTVX() const {
  Need(Pic);
  return text1x_.TextSize();
}

fw::Color PictureTVX::ForeColorTVX() const { return Need(Pic)->Graphics()->ForeColor(); }

void PictureTVX::SetForeColorTVX(fw::Color color) {
  Need(Pic)->Graphics()->SetForeColor(color);
  Need(Pic2x)->Graphics()->SetForeColor(color);
}

void PictureTVX::FillRectangleTVX(int64_t x, int64_t y, int64_t width, int64_t height) {
  Need(Pic)->Graphics()->FillRectangle(static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                                       static_cast<double>(height));
  Need(Pic2x)->Graphics()->FillRectangle(static_cast<double>(x * 2), static_cast<double>(y * 2),
                                         static_cast<double>(width * 2), static_cast<double>(height * 2));
}

double PictureTVX::TextWidthTVX(const std::string& text) const {
  Need(Pic);
  return text1x_.StringWidth(text);
}

int64_t PictureTVX::TextHeightTVX() const {
  Need(Pic);
  // Cuts the fraction off, so a height of 14.9 counts as 14.
  return static_cast<int64_t>(std::trunc(text1x_.TextHeight()));
}

int64_t PictureTVX::StringHeightTVX(const std::string& text, int64_t wrapWidth) const {
  Need(Pic);
  return static_cast<int64_t>(std::trunc(text1x_.StringHeight(text, static_cast<double>(wrapWidth))));
}

void PictureTVX::SetBoldTVX(bool value) {
  Need(Pic);
  text1x_.SetBold(value);
  Need(Pic2x);
  text2x_.SetBold(value);
}

int64_t PictureTVX::FontAscentTVX() const {
  Need(Pic);
  return static_cast<int64_t>(std::trunc(text1x_.TextAscent()));
}

// Works on copies, where MakeDisabledTVX hands over the pair's own pictures.
fw::Ref<PictureTVX> PictureTVX::CreateDisabledTVX() const {
  auto one = ExtensionGraphics::MakeDisabledTVX(ExtensionGraphics::CloneTVX(Need(Pic)));
  auto two = ExtensionGraphics::MakeDisabledTVX(ExtensionGraphics::CloneTVX(Need(Pic2x)));
  return fw::New<PictureTVX>(one, two);
}

fw::Ref<PictureTVX> PictureTVX::MakeDisabledTVX() const {
  auto one = ExtensionGraphics::MakeDisabledTVX(Need(Pic));
  auto two = ExtensionGraphics::MakeDisabledTVX(Need(Pic2x));
  return fw::New<PictureTVX>(one, two);
}

fw::Ref<PictureTVX> PictureTVX::CloneTVX() const {
  auto one = ExtensionGraphics::CloneTVX(Need(Pic));
  auto two = ExtensionGraphics::CloneTVX(Need(Pic2x));
  return fw::New<PictureTVX>(one, two);
}

fw::Ref<PictureTVX> PictureTVX::ScaleTVX(int64_t width, int64_t height, bool enlarge, bool centre, bool exact,
                                         bool unused) const {
  auto one = ExtensionGraphics::ScaleTVX(Need(Pic), width, height, enlarge, centre, exact, unused);
  // A request for 16 by 16 makes the second picture 32 by 32.
  auto two = ExtensionGraphics::ScaleTVX(Need(Pic2x), width * 2, height * 2, enlarge, centre, exact, unused);
  return fw::New<PictureTVX>(one, two);
}

fw::Ref<PictureTVX> PictureTVX::HMirrorTVX() const {
  // Picture and mask are mirrored alike, so they stay aligned.
  auto one = Transformed(Need(Pic), true, false);
  auto two = Transformed(Need(Pic2x), true, false);
  // Whether either mask is carried over depends on the 2x picture; a nil copy from the 1x picture
  // is then skipped.
  if (Pic2x->HasMask()) {
    if (auto m = Pic->CopyMask()) one->ApplyMask(Transformed(m, true, false));
    if (auto m = Pic2x->CopyMask()) two->ApplyMask(Transformed(m, true, false));
  }
  return fw::New<PictureTVX>(one, two);
}

fw::Ref<PictureTVX> PictureTVX::InvertTVX() const {
  // Colours are inverted; the masks are applied as they are, so the
  // transparency stays.
  auto one = Transformed(Need(Pic), false, true);
  auto two = Transformed(Need(Pic2x), false, true);
  if (Pic2x->HasMask()) {
    if (auto m = Pic->CopyMask()) one->ApplyMask(m);
    if (auto m = Pic2x->CopyMask()) two->ApplyMask(m);
  }
  return fw::New<PictureTVX>(one, two);
}
