/*
 * Answers where the pointer is, or was at the last press or release, in window coordinates. A
 * pinned position, kept by Keyboard and shared with it, wins over the real pointer and is returned
 * unconverted. Real positions are screen points that go through FromScreen, where the
 * magnification is divided out before the control's Left and Top are added.
 */
#include "framework/controls/ControlMouse.h"

#include "framework/controls/Canvas.h"
#include "framework/controls/CanvasControl.h"
#include "framework/system/Keyboard_p.h"

#include <QCursor>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fw::ControlMouse {

namespace {

std::optional<Keyboard::private_pointer_place>& Simulated() { return Keyboard::private_simulated_position(); }

// A point on the screen in the control's window coordinates; scale is the
// magnification of a magnified control, which answers in its own unscaled
// pixels.
template <class AnyCanvas>
QPoint FromScreen(const AnyCanvas& control, double scale, const QPoint& onScreen) {
  QWidget* widget = control.NativeWidget();
  if (!widget) return {};
  // Through the control itself, so the answer keeps to the control's place
  // in its window however the toolkit nests it.
  const QPointF inside = widget->mapFromGlobal(QPointF(onScreen)) / scale;
  // At scale 2, a pointer 50 pixels inside a control whose Left is 10 gives 50 / 2 + 10 = 35. Left
  // is not scaled, so subtracting it again yields the control's own pixels.
  return QPoint(static_cast<int>(inside.x()) + control.Left(), static_cast<int>(inside.y()) + control.Top());
}

template <class AnyCanvas>
QPoint Position(const AnyCanvas& control, double scale) {
  if (Simulated()) return QPoint(Simulated()->x, Simulated()->y);
  return FromScreen(control, scale, QCursor::pos());
}

Point PlaceIn(const Canvas& control, const Keyboard::private_pointer_place& place) {
  QPoint at;
  // Three cases: a place never told falls back to the pointer's place now, a simulated one is in
  // window coordinates already, and a real one is a screen point still to be converted. The
  // fallback keeps known false, so callers can tell it apart.
  if (!place.known) {
    at = Position(control, control.DisplayScale());
  } else if (place.simulated) {
    at = QPoint(place.x, place.y);
  } else {
    at = FromScreen(control, control.DisplayScale(), QPoint(place.x, place.y));
  }
  return Point{at.x(), at.y(), place.known};
}

}  // namespace

int MouseX(const CanvasControl& control) { return Position(control, 1.0).x(); }

int MouseY(const CanvasControl& control) { return Position(control, 1.0).y(); }

int MouseX(const Canvas& control) { return Position(control, control.DisplayScale()).x(); }

int MouseY(const Canvas& control) { return Position(control, control.DisplayScale()).y(); }

Point PressedAt(const Canvas& control) { return PlaceIn(control, Keyboard::private_pressed_at()); }

Point ReleasedAt(const Canvas& control) { return PlaceIn(control, Keyboard::private_released_at()); }

bool KeepPointerWithin(const Canvas& control) {
  if (Simulated()) return false;
  QWidget* widget = control.NativeWidget();
  if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) return false;
  const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
  const QPoint now = QCursor::pos();
  // The last pixel inside is origin plus size minus one: a control at 100 and 640 wide allows 100
  // to 739, so a pointer at 800 goes to 739.
  const QPoint inside(std::clamp(now.x(), topLeft.x(), topLeft.x() + widget->width() - 1),
                      std::clamp(now.y(), topLeft.y(), topLeft.y() + widget->height() - 1));
  if (inside == now) return false;
  QCursor::setPos(inside);
  return true;
}

void SimulatePosition(int x, int y) {
  // The position is stored before the input side is told, so whoever reacts reads the new place.
  Simulated() = Keyboard::private_pointer_place{x, y, true, true};
  Keyboard::private_tell_input();
}

void ClearSimulation() { Simulated().reset(); }

}  // namespace fw::ControlMouse
