#include "framework/ControlMouse.h"

#include "framework/Canvas.h"
#include "framework/CanvasControl.h"
#include "framework/Keyboard_p.h"

#include <QCursor>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fw::ControlMouse {

namespace {

std::optional<QPoint>& Simulated() {
  static std::optional<QPoint> position;
  return position;
}

// Either kind of canvas; scale is the magnification of a magnified control,
// which answers in its own unscaled pixels.
template <class AnyCanvas>
QPoint Position(const AnyCanvas& control, double scale) {
  if (Simulated()) return *Simulated();
  QWidget* widget = control.NativeWidget();
  if (!widget) return {};
  // Through the control itself, so the answer keeps to the control's place
  // in its window however the toolkit nests it.
  const QPointF inside = widget->mapFromGlobal(QCursor::pos()) / scale;
  return QPoint(static_cast<int>(inside.x()) + control.Left(), static_cast<int>(inside.y()) + control.Top());
}

}  // namespace

int MouseX(const CanvasControl& control) { return Position(control, 1.0).x(); }

int MouseY(const CanvasControl& control) { return Position(control, 1.0).y(); }

int MouseX(const Canvas& control) { return Position(control, control.DisplayScale()).x(); }

int MouseY(const Canvas& control) { return Position(control, control.DisplayScale()).y(); }

bool KeepPointerWithin(const Canvas& control) {
  if (Simulated()) return false;
  QWidget* widget = control.NativeWidget();
  if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) return false;
  const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
  const QPoint now = QCursor::pos();
  const QPoint inside(std::clamp(now.x(), topLeft.x(), topLeft.x() + widget->width() - 1),
                      std::clamp(now.y(), topLeft.y(), topLeft.y() + widget->height() - 1));
  if (inside == now) return false;
  QCursor::setPos(inside);
  return true;
}

void SimulatePosition(int x, int y) {
  Simulated() = QPoint(x, y);
  Keyboard::private_tell_input();
}

void ClearSimulation() { Simulated().reset(); }

}  // namespace fw::ControlMouse
