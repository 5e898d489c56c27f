#include "framework/ControlMouse.h"

#include "framework/Canvas.h"

#include <QCursor>
#include <QPoint>
#include <QWidget>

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
  QWidget* window = widget->window();
  if (!window) return {};
  return window->mapFromGlobal(QCursor::pos());
}

}  // namespace

int MouseX(const Canvas& control) { return Position(control).x(); }

int MouseY(const Canvas& control) { return Position(control).y(); }

void SimulatePosition(int x, int y) { Simulated() = QPoint(x, y); }

void ClearSimulation() { Simulated().reset(); }

}  // namespace fw::ControlMouse
