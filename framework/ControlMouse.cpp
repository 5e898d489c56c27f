#include "framework/ControlMouse.h"

#include "framework/Canvas.h"
#include "framework/CanvasControl.h"

#include <QCursor>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <cmath>
#include <optional>

namespace fw::ControlMouse {

namespace {

std::optional<QPoint>& Simulated() {
  static std::optional<QPoint> position;
  return position;
}

QPoint Position(const Canvas& control) {
  if (Simulated()) return *Simulated();
  QWidget* widget = control.NativeWidget();
  if (!widget) return {};
  // Through the control itself, so the answer keeps to the control's place
  // in its window however the toolkit nests it.
  QPointF inside = widget->mapFromGlobal(QCursor::pos());
  // A magnified control answers in its own unscaled pixels.
  inside /= control.DisplayScale();
  return QPoint(static_cast<int>(inside.x()) + control.Left(), static_cast<int>(inside.y()) + control.Top());
}

QPoint Position(const CanvasControl& control) {
  if (Simulated()) return *Simulated();
  QWidget* widget = control.NativeWidget();
  if (!widget) return {};
  const QPointF inside = widget->mapFromGlobal(QCursor::pos());
  return QPoint(static_cast<int>(inside.x()) + control.Left(), static_cast<int>(inside.y()) + control.Top());
}

}  // namespace

int MouseX(const CanvasControl& control) { return Position(control).x(); }

int MouseY(const CanvasControl& control) { return Position(control).y(); }

int MouseX(const Canvas& control) { return Position(control).x(); }

int MouseY(const Canvas& control) { return Position(control).y(); }

void SimulatePosition(int x, int y) { Simulated() = QPoint(x, y); }

void ClearSimulation() { Simulated().reset(); }

}  // namespace fw::ControlMouse
