/*
 * Measures and draws a string in one of two ways. When RBGLFont::Find knows the font name, its
 * metrics times scale_factor_ are used and it draws straight into the graphics; otherwise scratch_
 * measures the text and renders it into an alpha picture. That picture is kept in picture_ until a
 * setter changes something it depends on. scratch_ holds the font name, size and styles in both
 * cases.
 */
#include "rbgl/RBGLText.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>

namespace RBGL {

namespace {

// The rendered picture's sides stay within what every GL texture takes,
// whatever the text or the wrap width.
constexpr double kMaxSide = 8192;

// Bounded before the cast, as a double too large for uint32_t has no defined result: 10000 becomes
// 8192, while 0.4 and NaN become 1.
uint32_t PictureSide(double extent) {
  const double bounded = std::isfinite(extent) ? std::clamp(std::trunc(extent), 1.0, kMaxSide) : 1.0;
  return private_round_to_power_of_two(static_cast<uint32_t>(bounded));
}

}  // namespace

RBGLText::RBGLText(const std::string& text, const fw::Ref<RBGLText>& templ) : text_(text) {
  // The template gives its settings but not its picture, which shows the template's text.
  if (templ.IsNil()) return;
  condense_ = templ->condense_;
  font_ = templ->font_;
  scale_factor_ = templ->scale_factor_;
  wrap_width_ = templ->wrap_width_;
  scratch_ = templ->scratch_;
}

RBGLText::~RBGLText() = default;

void RBGLText::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  picture_.Reset();
}

void RBGLText::SetFontName(const std::string& name) {
  if (fw::Equals(name, scratch_.TextFont())) return;
  scratch_.SetTextFont(name);
  picture_.Reset();
  font_ = RBGLFont::Find(name);
  // Converts the font's own units to the size asked for: text size 12 with a font of size 24 gives
  // 0.5.
  if (font_) scale_factor_ = static_cast<double>(scratch_.TextSize()) / font_->Size();
}

void RBGLText::SetFontSize(double size) {
  // Compared as float, the precision the size is stored in; a double such as 12.1 would otherwise
  // never match its stored value.
  if (static_cast<float>(size) == scratch_.TextSize()) return;
  scratch_.SetTextSize(static_cast<float>(size));
  if (font_) scale_factor_ = size / font_->Size();
  picture_.Reset();
}

void RBGLText::SetBold(bool value) {
  if (value == scratch_.Bold()) return;
  scratch_.SetBold(value);
  picture_.Reset();
}

void RBGLText::SetItalic(bool value) {
  if (value == scratch_.Italic()) return;
  scratch_.SetItalic(value);
  picture_.Reset();
}

void RBGLText::SetUnderline(bool value) {
  if (value == scratch_.Underline()) return;
  scratch_.SetUnderline(value);
  picture_.Reset();
}

void RBGLText::SetCondense(bool value) {
  if (value == condense_) return;
  condense_ = value;
  picture_.Reset();
}

void RBGLText::SetWrapWidth(double value) {
  if (value == static_cast<double>(wrap_width_)) return;
  // Values beyond any screen are held at a bound rather than overflowing.
  const double whole = std::isnan(value) ? 0.0 : std::clamp(std::trunc(value), -1.0e15, 1.0e15);
  // Fractions are cut off, so 200.7 wraps at 200; NaN becomes 0, which Width takes as no wrapping.
  wrap_width_ = static_cast<int64_t>(whole);
  picture_.Reset();
}

void RBGLText::SetUseOldRenderer(bool value) {
  if (value) picture_.Reset();
}

double RBGLText::Ascent() const { return font_ ? font_->Ascent() * scale_factor_ : scratch_.TextAscent(); }

double RBGLText::Descent() const {
  // What the ascent leaves of the line height, so the two add up to LineHeight: height 20, ascent
  // 15 and scale 0.5 give 7.5 + 2.5 = 10.
  return font_ ? (font_->Height() - font_->Ascent()) * scale_factor_ : scratch_.TextHeight() - scratch_.TextAscent();
}

double RBGLText::LineHeight() const { return font_ ? font_->Height() * scale_factor_ : scratch_.TextHeight(); }

double RBGLText::Width() const {
  const double w = font_ ? font_->StringWidth(text_) * scale_factor_ : scratch_.StringWidth(text_);
  return wrap_width_ != 0 ? std::min(w, static_cast<double>(wrap_width_)) : w;
}

double RBGLText::Height() const {
  const auto wrap = static_cast<double>(wrap_width_);
  return font_ ? font_->StringHeight(text_, wrap) * scale_factor_ : scratch_.StringHeight(text_, wrap);
}

fw::TextDirection RBGLText::TextDirection() const {
  return font_ ? fw::TextDirection::LeftToRight : scratch_.StringDirection(text_);
}

fw::Ref<RBGLPicture> RBGLText::private_get_picture() {
  if (picture_) return picture_;
  const double lh = LineHeight();
  // Half a line height of margin on each side.
  const uint32_t w = PictureSide(std::ceil(Width()) + lh);
  // With a line height of 16, a text 100.3 wide and 16 high asks for 101 + 16 = 117 by 32, before
  // PictureSide rounds the sides.
  const uint32_t h = PictureSide(Height() + lh);
  auto picture = fw::New<fw::Picture>(static_cast<int>(w), static_cast<int>(h), 32);
  const double ascent = scratch_.TextAscent();
  // Text starts half a line in from the left, with its first baseline at half a line plus the
  // ascent; DrawInto takes the same offsets off again.
  scratch_.DrawString(picture, text_, lh * 0.5, lh * 0.5 + ascent, static_cast<double>(wrap_width_), condense_,
                      fw::Color::RGB(0, 0, 0));
  RBGLPictureOptions options = RBGLPicture::DefaultOptions();
  options.Upscaling = 0x2600;  // GL_NEAREST
  picture_ = fw::New<RBGLPicture>(picture, RBGLPicture::kAlpha, options);
  return picture_;
}

void RBGLText::DrawInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y) {
  if (graphics.IsNil()) throw fw::NilObjectException();
  graphics->Bind();
  if (font_) {
    // Size and wrap width go by position, and the styles follow as pairs of name and value, so the
    // order matters.
    font_->DrawString(graphics, text_,x, y,
                      {fw::Variant(static_cast<float>(FontSize())), fw::Variant(wrap_width_), fw::Variant("Bold"),
                       fw::Variant(Bold()), fw::Variant("Italic"), fw::Variant(Italic()), fw::Variant("Underlined"),
                       fw::Variant(Underline())});
    return;
  }
  const double lh = LineHeight();
  fw::Ref<RBGLPicture> picture = private_get_picture();
  const double ascent = scratch_.TextAscent();
  const auto m = static_cast<double>(static_cast<float>(lh * 0.5));
  // Puts the first baseline on y. With line height 16 and ascent 12, drawing at (100, 50) places
  // the picture at (92, 30), and its baseline, 8 + 12 further down, falls on 50.
  picture->DrawInto(graphics, x - m, y - m - ascent);
}

}  // namespace RBGL
