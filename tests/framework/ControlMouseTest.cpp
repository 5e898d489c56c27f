#include "framework/controls/Canvas.h"
#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/TextField.h"
#include "framework/controls/Window.h"
#include "tests/common/XServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace {

fw::Ref<fw::Window> Window400x300() {
  auto window = fw::New<fw::Window>();
  window->SetSize(400, 300);
  return window;
}

// A canvas at these bounds in a shown 400 x 300 window.
struct ShownCanvas {
  ShownCanvas(int left, int top, int width, int height) : window(Window400x300()), canvas(window) {
    canvas.SetBounds(left, top, width, height);
    window->Show();
    QCoreApplication::processEvents();
    widget = canvas.NativeWidget();
  }
  fw::Ref<fw::Window> window;
  fw::Canvas canvas;
  QWidget* widget = nullptr;
};

TEST(ControlMouse, ReadsThePointerInTheControlsWindowCoordinates) {
  // The real pointer is the display's: tests beside this one move it, and
  // moving it here would wake or steer theirs.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  ShownCanvas shown(10, 20, 100, 80);
  fw::Canvas& canvas = shown.canvas;
  QWidget* widget = shown.widget;
  ASSERT_NE(widget, nullptr);

  QCursor::setPos(widget->mapToGlobal(QPoint(30, 40)));
  QCoreApplication::processEvents();
  if (QCursor::pos() != widget->mapToGlobal(QPoint(30, 40))) GTEST_SKIP() << "the display does not move the pointer";
  EXPECT_EQ(fw::ControlMouse::MouseX(canvas), 40);
  EXPECT_EQ(fw::ControlMouse::MouseY(canvas), 60);

  // Magnified twice: the same spot is (15, 20) of the control's own pixels.
  canvas.SetDisplayScale(2.0);
  QCoreApplication::processEvents();
  QCursor::setPos(widget->mapToGlobal(QPoint(30, 40)));
  QCoreApplication::processEvents();
  EXPECT_EQ(fw::ControlMouse::MouseX(canvas), 25);
  EXPECT_EQ(fw::ControlMouse::MouseY(canvas), 40);
}

TEST(ControlMouse, ThePointerIsBroughtBackOntoTheControlToTheNearestPoint) {
  // The real pointer is the display's: tests beside this one move it, and
  // moving it here would wake or steer theirs.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  ShownCanvas shown(100, 50, 200, 100);
  fw::Canvas& canvas = shown.canvas;
  QWidget* widget = shown.widget;
  ASSERT_NE(widget, nullptr);
  QCursor::setPos(widget->mapToGlobal(QPoint(20, 30)));
  QCoreApplication::processEvents();
  if (QCursor::pos() != widget->mapToGlobal(QPoint(20, 30))) GTEST_SKIP() << "the display does not move the pointer";
  EXPECT_FALSE(fw::ControlMouse::KeepPointerWithin(canvas)) << "on the control already";
  EXPECT_EQ(QCursor::pos(), widget->mapToGlobal(QPoint(20, 30)));
  struct Case {
    QPoint at, back;  // in the control's pixels
  } cases[] = {
      {{-60, 30}, {0, 30}},     // left of it
      {{250, 30}, {199, 30}},   // right of it
      {{20, -40}, {20, 0}},     // above
      {{-80, 140}, {0, 99}},    // below and to the left
  };
  for (const Case& c : cases) {
    QCursor::setPos(widget->mapToGlobal(c.at));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fw::ControlMouse::KeepPointerWithin(canvas));
    QCoreApplication::processEvents();
    EXPECT_EQ(QCursor::pos(), widget->mapToGlobal(c.back)) << c.at.x() << ", " << c.at.y();
  }
  // A simulated pointer is the test's own: left alone.
  fw::ControlMouse::SimulatePosition(-500, -500);
  QCursor::setPos(widget->mapToGlobal(QPoint(-60, 30)));
  QCoreApplication::processEvents();
  EXPECT_FALSE(fw::ControlMouse::KeepPointerWithin(canvas));
  fw::ControlMouse::ClearSimulation();
}

TEST(ControlMouse, ASimulatedPositionWinsUntilCleared) {
  auto window = fw::New<fw::Window>();
  fw::Canvas canvas(window);
  fw::ControlMouse::SimulatePosition(-5, 700);
  EXPECT_EQ(fw::ControlMouse::MouseX(canvas), -5);
  EXPECT_EQ(fw::ControlMouse::MouseY(canvas), 700);
  fw::ControlMouse::ClearSimulation();
  window = nullptr;
  // The window has gone: the control is in none.
  EXPECT_EQ(fw::ControlMouse::MouseX(canvas), 0);
  EXPECT_EQ(fw::ControlMouse::MouseY(canvas), 0);
}

// The press and the release keep the place their own events brought, in
// the control's window coordinates (a magnified control in its own pixels),
// however the pointer moved before anyone looked.
TEST(ControlMouse, APressAndAReleaseKeepWhereTheyHappened) {
  ShownCanvas shown(10, 20, 100, 80);
  fw::Canvas& canvas = shown.canvas;
  QWidget* widget = shown.widget;
  ASSERT_NE(widget, nullptr);
  fw::Keyboard::ResetState();
  const uint64_t pressesBefore = fw::Mouse::PressCount();
  auto send = [widget](QEvent::Type type, QPoint inWidget, Qt::MouseButtons held) {
    const QPointF onScreen(widget->mapToGlobal(inWidget));
    QMouseEvent e(type, QPointF(inWidget), QPointF(inWidget), onScreen, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
  };
  struct Case {
    double scale;
    fw::ControlMouse::Point pressed, released;
  } cases[] = {{1.0, {40, 60}, {15, 25}}, {2.0, {25, 40}, {12, 22}}};
  for (const Case& c : cases) {
    canvas.SetDisplayScale(c.scale);
    QCoreApplication::processEvents();
    send(QEvent::MouseMove, {30, 40}, Qt::NoButton);
    send(QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton);
    send(QEvent::MouseMove, {90, 70}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    send(QEvent::MouseMove, {60, 10}, Qt::NoButton);
    EXPECT_EQ(fw::ControlMouse::PressedAt(canvas).x, c.pressed.x) << c.scale;
    EXPECT_EQ(fw::ControlMouse::PressedAt(canvas).y, c.pressed.y) << c.scale;
    EXPECT_EQ(fw::ControlMouse::ReleasedAt(canvas).x, c.released.x) << c.scale;
    EXPECT_EQ(fw::ControlMouse::ReleasedAt(canvas).y, c.released.y) << c.scale;
  }
  // A press with its release counts once; moves count nothing.
  EXPECT_EQ(fw::Mouse::PressCount(), pressesBefore + 2);
  fw::Keyboard::ResetState();
}

// A simulated press and release take the simulated position of their
// moment; a release that no event told (a reset) stands where the pointer
// is now.
TEST(ControlMouse, SimulatedPressesKeepTheirSimulatedPlace) {
  auto window = fw::New<fw::Window>();
  fw::Canvas canvas(window);
  fw::Keyboard::ResetState();
  const uint64_t pressesBefore = fw::Mouse::PressCount();
  fw::ControlMouse::SimulatePosition(400, 270);
  fw::Mouse::SimulateButton(true);
  fw::ControlMouse::SimulatePosition(700, 100);
  EXPECT_EQ(fw::ControlMouse::PressedAt(canvas).x, 400);
  EXPECT_EQ(fw::ControlMouse::PressedAt(canvas).y, 270);
  fw::Mouse::SimulateButton(false);
  fw::ControlMouse::SimulatePosition(5, 6);
  EXPECT_EQ(fw::ControlMouse::ReleasedAt(canvas).x, 700);
  EXPECT_EQ(fw::ControlMouse::ReleasedAt(canvas).y, 100);
  EXPECT_EQ(fw::Mouse::PressCount(), pressesBefore + 1);

  fw::Mouse::SimulateButton(true);
  fw::Keyboard::ResetState();
  fw::ControlMouse::SimulatePosition(8, 9);
  EXPECT_EQ(fw::ControlMouse::ReleasedAt(canvas).x, 8);
  EXPECT_EQ(fw::ControlMouse::ReleasedAt(canvas).y, 9);
  fw::ControlMouse::ClearSimulation();
}

TEST(TextField, TextRoundTripsAndSettingItRaisesTextChange) {
  auto window = fw::New<fw::Window>();
  auto field = fw::New<fw::TextField>();
  window->AddControl(field);
  int changes = 0;
  field->TextChange = [&changes] { ++changes; };
  field->SetText("  Zoë |:, ");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(field->Text(), "  Zoë |:, ");
  field->SetText("  Zoë |:, ");
  EXPECT_EQ(changes, 1);
}

}  // namespace
