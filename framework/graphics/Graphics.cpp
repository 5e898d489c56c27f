/*
 * Draws shapes and pictures into a QImage held through impl_->target, using the colour and pen
 * width kept in impl_. Each drawing call opens its own QPainter and reads that state afresh, so a
 * setter affects later calls only. Shapes with no width or height are dropped before a painter is
 * opened. No shape turns on antialiasing, so edges stay hard.
 */
#include "framework/graphics/Graphics.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/graphics/Picture_p.h"

#include <QPainter>

#include <algorithm>

namespace fw {

namespace {

// Color counts alpha as transparency and QColor as opacity, hence the inversion: 0 becomes 255,
// fully opaque.
QColor ToQColor(Color c) { return QColor(c.Red(), c.Green(), c.Blue(), 255 - c.Alpha()); }

}  // namespace

Graphics::Graphics(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Graphics::~Graphics() = default;

int Graphics::Width() const { return impl_->target->width(); }
int Graphics::Height() const { return impl_->target->height(); }
Color Graphics::ForeColor() const noexcept { return impl_->fore; }
void Graphics::SetForeColor(Color c) noexcept { impl_->fore = c; }
int Graphics::PenWidth() const noexcept { return impl_->penWidth; }
// Zero and negative widths become 1; Qt would take a pen of width 0 as a cosmetic one.
void Graphics::SetPenWidth(int width) noexcept { impl_->penWidth = std::max(1, width); }

void Graphics::FillRectangle(double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  // A painter per call: the pixels are final when the call returns.
  QPainter p(impl_->target.get());
  p.fillRect(QRectF(x, y, width, height), ToQColor(impl_->fore));
}

void Graphics::DrawRectangle(double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  // A frame of pen width inside the rectangle, drawn as four fills so that
  // it covers exactly the rectangle's edge pixels.
  const double pw = std::min<double>(impl_->penWidth, std::min(width, height) / 2.0);
  QPainter p(impl_->target.get());
  const QColor c = ToQColor(impl_->fore);
  p.fillRect(QRectF(x, y, width, pw), c);
  p.fillRect(QRectF(x, y + height - pw, width, pw), c);
  // The side strips leave out the corners that the top and bottom strips cover, so a translucent
  // colour is not blended twice there.
  p.fillRect(QRectF(x, y + pw, pw, height - 2 * pw), c);
  p.fillRect(QRectF(x + width - pw, y + pw, pw, height - 2 * pw), c);
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2) {
  QPainter p(impl_->target.get());
  QPen pen(ToQColor(impl_->fore));
  pen.setWidth(impl_->penWidth);
  // A square cap carries the line half a pen width past both end points.
  pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Graphics::FillRoundRectangle(double x, double y, double width, double height, double arcWidth,
                                  double arcHeight) {
  if (width <= 0 || height <= 0) return;
  QPainter p(impl_->target.get());
  p.setPen(Qt::NoPen);
  p.setBrush(ToQColor(impl_->fore));
  // The arc sizes are whole diameters while Qt takes radii, so an arcWidth of 10 gives a radius of
  // 5. Negative arcs count as 0, a square corner.
  p.drawRoundedRect(QRectF(x, y, width, height), std::max(0.0, arcWidth / 2), std::max(0.0, arcHeight / 2));
}

void Graphics::DrawRoundRectangle(double x, double y, double width, double height, double arcWidth,
                                  double arcHeight) {
  if (width <= 0 || height <= 0) return;
  QPainter p(impl_->target.get());
  QPen pen(ToQColor(impl_->fore));
  pen.setWidth(impl_->penWidth);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The pen's centre line lies half a pen inside, so the frame stays within.
  const double half = impl_->penWidth / 2.0;
  // With width 20 and pen 4 the centre line is 16 wide and starts 2 in, so the stroke's outer edge
  // spans the full 20. The radii shrink by the same half pen: an arc of 10 gives 5 - 2 = 3,
  // leaving 5 at the outer edge.
  p.drawRoundedRect(QRectF(x + half, y + half, width - impl_->penWidth, height - impl_->penWidth),
                    std::max(0.0, arcWidth / 2 - half), std::max(0.0, arcHeight / 2 - half));
}

void Graphics::FillPolygon(const std::vector<double>& points) {
  // Three points are the least that enclose an area. A trailing x without its y is ignored: 7
  // values make 3 points.
  if (points.size() < 6) return;
  QPolygonF polygon;
  for (size_t i = 0; i + 1 < points.size(); i += 2) polygon << QPointF(points[i], points[i + 1]);
  QPainter p(impl_->target.get());
  p.setPen(Qt::NoPen);
  p.setBrush(ToQColor(impl_->fore));
  p.drawPolygon(polygon);
}

void Graphics::ClearRectangle(double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  QPainter p(impl_->target.get());
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRectF(x, y, width, height), Qt::white);
}

void Graphics::DrawPicture(const Ref<Picture>& picture, double x, double y) {
  // Checked here as well because the size is read from the picture before the other overload runs.
  if (picture.IsNil()) throw NilObjectException();
  DrawPicture(picture, x, y, picture->Width(), picture->Height(), 0, 0, picture->Width(),
              picture->Height());
}

void Graphics::DrawPicture(const Ref<Picture>& picture, double x, double y, double destWidth,
                           double destHeight, double sourceX, double sourceY, double sourceWidth,
                           double sourceHeight) {
  if (picture.IsNil()) throw NilObjectException();
  if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  // Composed before the painter opens: the picture may be drawn into itself.
  const QImage source = picture->Internals().Drawable();
  QPainter p(impl_->target.get());
  const QRectF dest(x, y, destWidth, destHeight);
  const QRectF src(sourceX, sourceY, sourceWidth, sourceHeight);
  // Smoothing is needed only when scaling; at equal sizes the pixels are copied without the
  // filter.
  if (dest.size() != src.size()) p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(dest, source, src);
}

}  // namespace fw
