/*
 * Paints one of three fixed vector icons straight into a picture's pixels. Each helper uses
 * absolute coordinates in a 32 x 32 box, and Draw shifts the painter's origin so that the box
 * starts at the caller's point. The helpers rely on Draw for antialiasing and set their own pen
 * and brush before each shape.
 */
#include "framework/graphics/AlertIcon.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/graphics/Picture_p.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace fw {

namespace {

void DrawCaution(QPainter& p) {
  QPolygonF triangle;
  triangle << QPointF(16, 2.5) << QPointF(30, 28.5) << QPointF(2, 28.5);
  QPainterPath path;
  // addPolygon leaves the outline open; closing it gives the pen a third side with a rounded join.
  path.addPolygon(triangle);
  path.closeSubpath();
  p.setPen(QPen(QColor(120, 80, 0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 204, 0));
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 30, 30));
  // The exclamation mark: a tapering bar and a dot.
  QPolygonF bar;
  bar << QPointF(14.4, 10) << QPointF(17.6, 10) << QPointF(16.8, 20.5) << QPointF(15.2, 20.5);
  p.drawPolygon(bar);
  p.drawEllipse(QPointF(16, 24.2), 1.8, 1.8);
}

void DrawNote(QPainter& p) {
  // A speech bubble with a lower-case i.
  QPainterPath bubble;
  bubble.addEllipse(QRectF(2, 2, 28, 24));
  QPolygonF tail;
  tail << QPointF(9, 21) << QPointF(6, 30) << QPointF(16, 24);
  bubble.addPolygon(tail);
  // Merges ellipse and tail into one outline. Otherwise the pen would trace their edges inside the
  // bubble, and the odd-even fill would leave their overlap empty.
  bubble = bubble.simplified();
  p.setPen(QPen(QColor(20, 60, 140), 1.4));
  p.setBrush(QColor(70, 130, 220));
  p.drawPath(bubble);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 8.5), 2.0, 2.0);
  p.drawRoundedRect(QRectF(14.2, 12, 3.6, 10), 1.2, 1.2);
}

void DrawStop(QPainter& p) {
  // An octagon with a white bar.
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 degrees puts flat sides at top and bottom: i = 0 gives about (29.4, 21.5),
    // and i = 1 mirrors it to (21.5, 29.4).
    const double a = (22.5 + 45.0 * i) * std::numbers::pi / 180.0;
    octagon << QPointF(16 + 14.5 * std::cos(a), 16 + 14.5 * std::sin(a));
  }
  p.setPen(QPen(QColor(110, 0, 0), 1.4));
  p.setBrush(QColor(210, 30, 30));
  p.drawPolygon(octagon);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(7, 13.5, 18, 5), 1.5, 1.5);
}

}  // namespace

void AlertIcon::Draw(const Ref<Picture>& picture, AlertIconKind kind, int x, int y) {
  // Graphics() is nil below 24 bits, so this check also refuses shallow pictures.
  if (picture.IsNil() || picture->Graphics().IsNil()) throw NilObjectException();
  QPainter p(&picture->Internals().Writable());
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(x, y);
  switch (kind) {
    case AlertIconKind::Stop:
      DrawStop(p);
      break;
    case AlertIconKind::Note:
      DrawNote(p);
      break;
    case AlertIconKind::Caution:
      DrawCaution(p);
      break;
  }
}

}  // namespace fw
