// The canvas control's events: Open before the first Paint, joined repaint
// requests, and the mouse in the framework's order.

#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/Window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CanvasEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    window = fw::New<fw::Window>();
    canvas = fw::New<fw::Canvas>(window);
    canvas->SetBounds(10, 10, 100, 80);
    canvas->Open = [this] { log.push_back("Open"); };
    canvas->Paint = [this] { log.push_back("Paint"); };
    canvas->MouseDown = [this](int x, int y) {
      log.push_back("Down " + std::to_string(x) + "," + std::to_string(y));
      // The answer decides whether MouseDrag and MouseUp follow the press; a test can change
      // follow between presses.
      return follow;
    };
    canvas->MouseDrag = [this](int x, int y) { log.push_back("Drag " + std::to_string(x) + "," + std::to_string(y)); };
    canvas->MouseUp = [this](int x, int y) { log.push_back("Up " + std::to_string(x) + "," + std::to_string(y)); };
    canvas->MouseMove = [this](int x, int y) { log.push_back("Move " + std::to_string(x) + "," + std::to_string(y)); };
  }
  void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF p(x, y);
    // The event carries a local and a global position. sendEvent delivers it at once, so the log
    // is up to date when Send returns.
    QMouseEvent e(type, p, canvas->NativeWidget()->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas->NativeWidget(), &e);
  }

  fw::Ref<fw::Window> window;
  fw::Ref<fw::Canvas> canvas;
  std::vector<std::string> log;
  bool follow = true;
};

TEST_F(CanvasEvents, OpenComesFirstAndRepaintRequestsAreJoined) {
  EXPECT_FALSE(canvas->IsOpen());
  canvas->Invalidate();
  // Two requests made before the event loop runs must end in one Paint.
  canvas->Invalidate(false);
  ASSERT_TRUE(fw::Application::RunUntil([&] { return log.size() >= 2; }, 10000));
  // Gives a wrongly separate second Paint time to arrive before the log is compared.
  fw::Application::DoEvents(20);
  EXPECT_EQ(log, (std::vector<std::string>{"Open", "Paint"}));
  canvas->Refresh();
  // Checked with no event loop run in between: Refresh has to paint before it returns.
  EXPECT_EQ(log.back(), "Paint");
  EXPECT_EQ(log.size(), 3u);
  canvas->SetBackdrop(fw::New<fw::Picture>(4, 4));
  EXPECT_FALSE(canvas->Backdrop().IsNil());
}

TEST_F(CanvasEvents, APressAnsweredTrueIsFollowedUntilTheButtonIsReleased) {
  Send(QEvent::MouseMove, 5, 6, Qt::NoButton, Qt::NoButton);
  Send(QEvent::MouseButtonPress, 7, 8, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseMove, 9, 10, Qt::NoButton, Qt::LeftButton);
  // The x of 150 lies outside the canvas, which is 100 wide, yet the release must still arrive
  // because the press was answered true.
  Send(QEvent::MouseButtonRelease, 150, 10, Qt::LeftButton, Qt::NoButton);
  // After an answer of false neither the move with the button held nor the release is logged, so
  // the second press leaves just "Down 1,2".
  follow = false;
  Send(QEvent::MouseButtonPress, 1, 2, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseMove, 3, 4, Qt::NoButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, 3, 4, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(log, (std::vector<std::string>{"Move 5,6", "Down 7,8", "Drag 9,10", "Up 150,10", "Down 1,2"}));
}

TEST_F(CanvasEvents, AThrowingHandlerReachesUnhandledExceptionNotTheToolkit) {
  // Replaces the fixture's handler. The error must end in UnhandledException and not travel on
  // through Qt's event delivery, which does not support exceptions passing through it.
  canvas->MouseDown = [](int, int) -> bool { throw fw::OutOfBoundsException("bad press"); };
  std::string seen;
  fw::Application::Current()->UnhandledException = [&](const fw::RuntimeException& e) {
    seen = e.Message;
    return true;
  };
  Send(QEvent::MouseButtonPress, 1, 2, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(seen, "bad press");
  // The handler refers to the local seen and the application outlives this test, so it must be
  // removed here.
  fw::Application::Current()->UnhandledException.Clear();
}

}  // namespace
