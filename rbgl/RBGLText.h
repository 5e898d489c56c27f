#pragma once
// One piece of text with its font settings, drawn again and again. With a
// font name under which a bitmap font is registered, the font draws the
// glyphs on every draw; otherwise the platform renders the text once, black
// on white, into a power-of-two alpha texture that is drawn in the colour
// in force, and kept until the text or a setting changes. Every setter
// compares first, so setting an unchanged value keeps the texture.
//
// Drawing targets keep one block as the template of their text settings
// and make blocks from it for DrawString. Main thread only.

#include "framework/base/Ref.h"
#include "framework/graphics/TextRenderer.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <string>

namespace RBGL {

class RBGLFont;
class RBGLGraphics;
class RBGLPicture;

class RBGLText final : public fw::Object {
 public:
  // The text with the platform's default settings, or with the template's
  // settings (font, size, styles, wrap width, condense; not its text).
  RBGLText(const std::string& text, const fw::Ref<RBGLText>& templ);
  ~RBGLText() override;
  RBGLText(const RBGLText&) = delete;
  RBGLText& operator=(const RBGLText&) = delete;

  // Draws the text with the left end of its first baseline at (x, y). A nil
  // target raises NilObjectException.
  void DrawInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y);

  [[nodiscard]] const std::string& Text() const noexcept { return text_; }
  void SetText(const std::string& text);
  [[nodiscard]] std::string FontName() const { return scratch_.TextFont(); }
  void SetFontName(const std::string& name);
  // Held in single precision.
  [[nodiscard]] double FontSize() const noexcept { return scratch_.TextSize(); }
  void SetFontSize(double size);
  [[nodiscard]] bool Bold() const noexcept { return scratch_.Bold(); }
  void SetBold(bool value);
  [[nodiscard]] bool Italic() const noexcept { return scratch_.Italic(); }
  void SetItalic(bool value);
  [[nodiscard]] bool Underline() const noexcept { return scratch_.Underline(); }
  void SetUnderline(bool value);
  [[nodiscard]] bool Condense() const noexcept { return condense_; }
  void SetCondense(bool value);
  // Whole pixels (the value is truncated toward zero); 0 means no wrapping.
  [[nodiscard]] double WrapWidth() const noexcept { return static_cast<double>(wrap_width_); }
  void SetWrapWidth(double value);
  // Always False; True only drops the rendered picture.
  [[nodiscard]] bool UseOldRenderer() const noexcept { return false; }
  void SetUseOldRenderer(bool value);

  [[nodiscard]] double Ascent() const;
  [[nodiscard]] double Descent() const;
  [[nodiscard]] double LineHeight() const;
  // Width of the text, at most the wrap width when there is one.
  [[nodiscard]] double Width() const;
  // Height of the text laid out at the wrap width.
  [[nodiscard]] double Height() const;
  [[nodiscard]] fw::TextDirection TextDirection() const;

 private:
  // The tests look at the font in use and the rendered picture.
  friend struct RBGLTextTestPeer;

  // The bitmap font in use, or nil for platform text.
  [[nodiscard]] fw::Ref<RBGLFont> private_font() const noexcept { return font_; }
  [[nodiscard]] double private_scale_factor() const noexcept { return scale_factor_; }
  // The rendered platform picture, made when there is none.
  [[nodiscard]] fw::Ref<RBGLPicture> private_get_picture();
  // The rendered picture as it stands (nil when none is made).
  [[nodiscard]] fw::Ref<RBGLPicture> private_picture() const noexcept { return picture_; }

  std::string text_;
  fw::TextRenderer scratch_;
  fw::Ref<RBGLFont> font_;
  double scale_factor_ = 0;
  int64_t wrap_width_ = 0;
  bool condense_ = false;
  fw::Ref<RBGLPicture> picture_;
};

}  // namespace RBGL
