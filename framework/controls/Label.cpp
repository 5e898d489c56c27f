/*
 * Draws text through a QLabel and measures it with the same font. The font setters store their
 * value and rebuild the whole font through ApplyFont, so the order in which they are called does
 * not matter. The measuring methods read the font and text back from the widget, so they follow
 * the latest setters.
 */
#include "framework/controls/Label.h"

#include "framework/base/QtText_p.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace fw {

namespace {

QFont FontFor(const std::string& name, double size, bool bold) {
  QFont font;
  if (name == "SmallSystem") {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The point size is -1 for a font sized in pixels, so 10 stands in. A base of 10 gives 8; a
    // base of 7 stops at the floor of 6.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    font.setPointSizeF(std::max(6.0, base - 2));
  } else if (name == "System" || name.empty()) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  } else {
    font = QFont(detail::ToQString(name));
  }
  // A given size replaces the standard one, even the reduced size of "SmallSystem".
  if (size > 0) font.setPointSizeF(size);
  font.setBold(bold);
  return font;
}

QLabel* L(QWidget* w) { return static_cast<QLabel*>(w); }

}  // namespace

Label::Label() : Control(new QLabel) {
  L(NativeWidget())->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Markup in the value is shown as typed, not interpreted.
  L(NativeWidget())->setTextFormat(Qt::PlainText);
  ApplyFont();
}
Label::~Label() = default;

std::string Label::Value() const { return detail::ToStdString(L(NativeWidget())->text()); }
void Label::SetValue(const std::string& text) { L(NativeWidget())->setText(detail::ToQString(text)); }

void Label::SetFontName(std::string name) {
  fontName_ = std::move(name);
  ApplyFont();
}
void Label::SetFontSize(double size) {
  fontSize_ = size;
  ApplyFont();
}
void Label::SetBold(bool bold) {
  bold_ = bold;
  ApplyFont();
}
void Label::SetAlignment(Alignments alignment) {
  alignment_ = alignment;
  const Qt::Alignment h = alignment == Alignments::Right    ? Qt::AlignRight
                          : alignment == Alignments::Center ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
  // Setting the alignment replaces both directions, so the top must be given again.
  L(NativeWidget())->setAlignment(h | Qt::AlignTop);
}
void Label::SetTextColor(Color color) {
  textColor_ = color;
  QPalette palette = L(NativeWidget())->palette();
  palette.setColor(QPalette::WindowText, QColor(color.Red(), color.Green(), color.Blue()));
  L(NativeWidget())->setPalette(palette);
}
void Label::SetMultiline(bool value) {
  multiline_ = value;
  L(NativeWidget())->setWordWrap(value);
}
void Label::SetSelectable(bool value) {
  selectable_ = value;
  L(NativeWidget())->setTextInteractionFlags(value ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

void Label::ApplyFont() { NativeWidget()->setFont(FontFor(fontName_, fontSize_, bold_)); }

double Label::UnwrappedTextWidth() const {
  const QFontMetricsF fm(NativeWidget()->font());
  // Without the single-line flag, line breaks count and the width is that of the longest line.
  return fm.size(0, L(NativeWidget())->text()).width();
}

double Label::UnwrappedTextHeight() const {
  const QFontMetricsF fm(NativeWidget()->font());
  const QString text = L(NativeWidget())->text();
  // An empty label still takes the height of one line.
  if (text.isEmpty()) return std::ceil(fm.height());
  return std::ceil(fm.size(0, text).height());
}

double Label::WrappedTextHeight(double width) const {
  const QFontMetricsF fm(NativeWidget()->font());
  // The box is tall enough not to limit the text, and at least 1 wide so that wrapping has a
  // usable width.
  const QRectF box(0, 0, std::max(1.0, width), 999999);
  // A height of 33.2 becomes 34.
  return std::ceil(
      fm.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, L(NativeWidget())->text()).height());
}

}  // namespace fw
