#pragma once
// A label control: text in a font, single or multi-line (wrapping at its
// width), optionally selectable. Fonts are named the framework's way:
// "System" and "SmallSystem" are the standard and small system fonts; a size
// of 0 means the font's standard size.

#include "framework/base/Color.h"
#include "framework/controls/Control.h"

#include <string>

namespace fw {

class Label final : public Control {
 public:
  Label();
  ~Label() override;

  [[nodiscard]] std::string Value() const;
  void SetValue(const std::string& text);

  [[nodiscard]] const std::string& FontName() const noexcept { return fontName_; }
  void SetFontName(std::string name);
  [[nodiscard]] double FontSize() const noexcept { return fontSize_; }
  void SetFontSize(double size);
  [[nodiscard]] bool Bold() const noexcept { return bold_; }
  void SetBold(bool bold);
  [[nodiscard]] bool Multiline() const noexcept { return multiline_; }
  void SetMultiline(bool value);
  [[nodiscard]] bool Selectable() const noexcept { return selectable_; }
  void SetSelectable(bool value);
  // Left, centred or right within the label's width.
  enum class Alignments { Left, Center, Right };
  [[nodiscard]] Alignments Alignment() const noexcept { return alignment_; }
  void SetAlignment(Alignments alignment);
  // The text's colour; the system's text colour until set.
  [[nodiscard]] Color TextColor() const noexcept { return textColor_; }
  void SetTextColor(Color color);

  // The size the text takes without wrapping (each line break still starts
  // a line), and the height it takes wrapped to a width, in points. Heights
  // are whole pixel rows: the label draws on whole rows, and a fraction of
  // a row that the letters reach (descenders) takes the whole row.
  [[nodiscard]] double UnwrappedTextWidth() const;
  [[nodiscard]] double UnwrappedTextHeight() const;
  [[nodiscard]] double WrappedTextHeight(double width) const;

 private:
  void ApplyFont();
  std::string fontName_ = "System";
  double fontSize_ = 0;
  bool bold_ = false;
  bool multiline_ = false;
  bool selectable_ = false;
  Alignments alignment_ = Alignments::Left;
  Color textColor_;
};

}  // namespace fw
