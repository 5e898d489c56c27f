/*
 * Measures and draws strings in a font rebuilt from the stored family, size and styles whenever
 * one is needed, so a setter takes effect on the next call. StringHeight and uncondensed drawing
 * share Impl::Layout, which breaks the text into lines and places them, while StringWidth measures
 * unwrapped paragraphs directly. Both DrawString forms end in DrawInto and differ in where the
 * image and colour come from. Measuring uses a small fixed device, and drawing uses the metrics of
 * the target image.
 */
#include "framework/graphics/TextRenderer.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/graphics/Picture_p.h"
#include "framework/base/QtText_p.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// QImage's default resolution is 72 dots per inch, so points are pixels on
// it; measuring against one keeps measures and drawing in step whatever the
// screen's resolution.
const QImage& MeasureDevice() {
  static const QImage device(1, 1, QImage::Format_RGB32);
  return device;
}

// Line width given to Qt when wrapping is off, far wider than ordinary text.
constexpr double kUnbounded = 1.0e7;

}  // namespace

struct TextRenderer::Impl {
  std::string family;
  float size = DefaultTextSize();
  bool bold = false;
  bool italic = false;
  bool underline = false;

  [[nodiscard]] QFont Font() const {
    QFont f(detail::ToQString(family));
    // Qt rejects point sizes of zero or less; SetTextSize keeps such values out.
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
  }
  [[nodiscard]] QFontMetricsF Metrics() const { return QFontMetricsF(Font(), &MeasureDevice()); }

  // Lays out each paragraph at the wrap width, its lines placed one line
  // step apart from the top, and hands each laid-out paragraph to fn;
  // returns the number of lines.
  template <class Fn>
  int Layout(const QString& text, double wrapWidth, const QPaintDevice* device, Fn&& fn) const {
    const QFont font = Font();
    const double lineStep = QFontMetricsF(font, device).lineSpacing();
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Runs on across paragraphs, since it also gives each line its vertical place: "a\n\nb"
    // without wrapping gives three lines, at 0, 1 and 2 line steps.
    int lines = 0;
    for (const QString& paragraph : text.split(QChar('\n'))) {
      QTextLayout layout(paragraph, font, const_cast<QPaintDevice*>(device));
      layout.setTextOption(option);
      layout.beginLayout();
      const int first = lines;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine, because it decides how much text this
        // line takes and where the next begins.
        line.setLineWidth(wrapWidth > 0 ? wrapWidth : kUnbounded);
        line.setPosition(QPointF(0, lines * lineStep));
        ++lines;
      }
      layout.endLayout();
      // An empty paragraph still takes its line.
      if (lines == first) ++lines;
      // The layout lives only for this pass of the loop, so fn must use it at once and not keep a
      // reference.
      fn(layout);
    }
    return std::max(1, lines);
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) { impl_->family = DefaultFontName(); }
TextRenderer::~TextRenderer() = default;
// Copies the settings themselves, so changing one renderer later leaves the other as it was.
TextRenderer::TextRenderer(const TextRenderer& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
TextRenderer& TextRenderer::operator=(const TextRenderer& other) {
  if (this != &other) *impl_ = *other.impl_;
  return *this;
}

std::string TextRenderer::TextFont() const { return impl_->family; }
void TextRenderer::SetTextFont(const std::string& family) { impl_->family = family; }
float TextRenderer::TextSize() const noexcept { return impl_->size; }
void TextRenderer::SetTextSize(float size) {
  // Zero, negative, infinite and NaN sizes fall back to the default; NaN fails the first
  // comparison.
  impl_->size = (size > 0 && std::isfinite(size)) ? size : DefaultTextSize();
}
bool TextRenderer::Bold() const noexcept { return impl_->bold; }
void TextRenderer::SetBold(bool value) { impl_->bold = value; }
bool TextRenderer::Italic() const noexcept { return impl_->italic; }
void TextRenderer::SetItalic(bool value) { impl_->italic = value; }
bool TextRenderer::Underline() const noexcept { return impl_->underline; }
void TextRenderer::SetUnderline(bool value) { impl_->underline = value; }

double TextRenderer::TextAscent() const { return impl_->Metrics().ascent(); }
double TextRenderer::TextHeight() const { return impl_->Metrics().lineSpacing(); }

// Width of the widest paragraph, split at newlines only; empty text gives 0.
double TextRenderer::StringWidth(const std::string& text) const {
  const QFontMetricsF fm = impl_->Metrics();
  double widest = 0;
  for (const QString& paragraph : detail::ToQString(text).split(QChar('\n')))
    widest = std::max(widest, fm.horizontalAdvance(paragraph));
  return widest;
}

// Only the line count is needed, so the callback does nothing. Empty text still counts as one line
// and has the height of one.
double TextRenderer::StringHeight(const std::string& text, double wrapWidth) const {
  const int lines =
      impl_->Layout(detail::ToQString(text), wrapWidth, &MeasureDevice(), [](QTextLayout&) {});
  return lines * TextHeight();
}

TextDirection TextRenderer::StringDirection(const std::string& text) const {
  return detail::ToQString(text).isRightToLeft() ? TextDirection::RightToLeft : TextDirection::LeftToRight;
}

void TextRenderer::DrawString(const Ref<Picture>& picture, const std::string& text, double x, double y,
                              double wrapWidth, bool condense, Color colour) const {
  // Pictures below 24 bits have no drawing surface and are refused like a nil picture.
  if (picture.IsNil() || picture->Graphics().IsNil()) throw NilObjectException();
  DrawInto(picture->Internals().Writable(), text, x, y, wrapWidth, condense, colour);
}

void TextRenderer::DrawString(Graphics& g, const std::string& text, double x, double y, double wrapWidth,
                              bool condense) const {
  DrawInto(*g.impl_->target, text, x, y, wrapWidth, condense, g.ForeColor());
}

void TextRenderer::DrawInto(QImage& image, const std::string& text, double x, double y, double wrapWidth,
                            bool condense, Color colour) const {
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Color counts alpha as transparency and QColor as opacity, hence the inversion: alpha 0 becomes
  // 255, fully opaque.
  p.setPen(QColor(colour.Red(), colour.Green(), colour.Blue(), 255 - colour.Alpha()));
  const QFont font = impl_->Font();
  p.setFont(font);
  const QFontMetricsF fm(font, &image);
  // y is the baseline of the first line, but layouts are placed by their top. With y = 50 and an
  // ascent of 12 the origin is at 38.
  const QPointF origin(x, y - fm.ascent());
  QString s = detail::ToQString(text);
  if (condense && wrapWidth > 0) {
    // Condensed text is a single line: the first paragraph, cut with an ellipsis if wider than
    // wrapWidth; later paragraphs are dropped. It is drawn at the baseline directly, without the
    // ascent shift.
    s = fm.elidedText(s.split(QChar('\n')).value(0), Qt::ElideRight, wrapWidth);
    p.drawText(QPointF(x, y), s);
    return;
  }
  impl_->Layout(s, wrapWidth, &image, [&](QTextLayout& layout) { layout.draw(&p, origin); });
}

std::vector<std::string> TextRenderer::FontNames() {
  std::vector<std::string> names;
  for (const QString& family : QFontDatabase::families()) names.push_back(detail::ToStdString(family));
  return names;
}

// The name is kept until the program ends, so a later change of the system font is not picked up.
std::string TextRenderer::DefaultFontName() {
  // Asked for by every new text block: looked up once.
  static const std::string name = detail::ToStdString(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  return name;
}

}  // namespace fw
