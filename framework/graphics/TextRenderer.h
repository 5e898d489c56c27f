#pragma once
// The platform's text service: a font setting (family name, size in points
// at 72 dots per inch, so one point is one pixel; bold, italic, underline)
// that measures text and draws it into pictures. Fonts are looked up by
// family name among the installed fonts; an unknown name falls back to the
// default font. Main thread only (the application must exist).

#include "framework/base/Color.h"
#include "framework/base/Ref.h"

#include <memory>
#include <string>
#include <vector>

class QImage;

namespace fw {

class Graphics;
class Picture;

// The framework's text directions.
enum class TextDirection : int { Default = 0, LeftToRight = 1, RightToLeft = 2 };

class TextRenderer final {
 public:
  // The default font at its default size, plain.
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer& other);
  TextRenderer& operator=(const TextRenderer& other);

  [[nodiscard]] std::string TextFont() const;
  void SetTextFont(const std::string& family);
  [[nodiscard]] float TextSize() const noexcept;
  // Sizes of 0 or below select the default size.
  void SetTextSize(float size);
  [[nodiscard]] bool Bold() const noexcept;
  void SetBold(bool value);
  [[nodiscard]] bool Italic() const noexcept;
  void SetItalic(bool value);
  [[nodiscard]] bool Underline() const noexcept;
  void SetUnderline(bool value);

  // Distance from the top of a line to its baseline.
  [[nodiscard]] double TextAscent() const;
  // Height of one line, the step from one baseline to the next.
  [[nodiscard]] double TextHeight() const;
  // Width of the text on one line (line feeds start new lines; the widest
  // counts).
  [[nodiscard]] double StringWidth(const std::string& text) const;
  // Height of the text laid out at the wrap width (0: no wrapping); words
  // wider than the wrap width are broken.
  [[nodiscard]] double StringHeight(const std::string& text, double wrapWidth) const;
  [[nodiscard]] TextDirection StringDirection(const std::string& text) const;

  // Draws the text antialiased in the colour, the left end of its first
  // baseline at (x, y). A wrap width above 0 wraps the lines at it; with
  // condense the text stays on one line and is cut short with an ellipsis
  // to fit the wrap width. Pictures below 24 bits cannot be drawn into
  // (NilObjectException, as their Graphics).
  void DrawString(const Ref<Picture>& picture, const std::string& text, double x, double y,
                  double wrapWidth, bool condense, Color colour) const;

  // The same into a drawing surface, in its drawing colour.
  void DrawString(Graphics& g, const std::string& text, double x, double y, double wrapWidth,
                  bool condense) const;

  // The family names of the installed fonts.
  [[nodiscard]] static std::vector<std::string> FontNames();
  [[nodiscard]] static std::string DefaultFontName();
  [[nodiscard]] static float DefaultTextSize() noexcept { return 12.0f; }

  struct Impl;

 private:
  void DrawInto(QImage& image, const std::string& text, double x, double y, double wrapWidth, bool condense,
                Color colour) const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
