// A full-screen window refitted while another window has the focus: the
// game does this when it loses the focus (it gives the user's display mode
// back and covers the screen again), and the focus must stay with the
// window the user went to.
//
// The check runs in a process of its own on an X server of its own: its
// full-screen window would cover the windows of tests running beside it,
// and theirs could take the focus it looks at.

#include "tests/common/XServer.h"

#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/base/Color.h"
#include "framework/gl/GLSurface.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>
#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowFullScreen, RefittingAShownWindowLeavesTheFocusWhereItIs) {
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  ASSERT_FALSE(fw::Window::ActivationByFramework()) << "the window system's own focus is what this is about";
  auto game = fw::New<fw::Window>();
  game->SetFullScreen(true);
  game->Show();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return game->IsActiveWindow(); }, 10000))
      << "the full-screen window never got the focus";

  auto other = fw::New<fw::Window>();
  other->SetSize(200, 100);
  other->Show();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return other->IsActiveWindow(); }, 10000))
      << "the second window never got the focus";

  game->SetFullScreen(false);
  game->SetFullScreen(true);
  // The focus would move back within the toolkit's own round trip; give it
  // far longer than that.
  (void)fw::Application::RunUntil([&] { return game->IsActiveWindow(); }, 1500);
  EXPECT_TRUE(other->IsActiveWindow());
  EXPECT_FALSE(game->IsActiveWindow());
  EXPECT_TRUE(game->FullScreen());
  other->Close();
  game->Close();
}

// The bars beside a frame letterboxed on a wide screen show the window's
// background colour on the screen, whatever the toolkit's image of the
// window held before it painted: when the window is first shown, when it
// is painted again, and when another window covered it and went away. The
// image is filled with red before the toolkit paints it again, as memory
// that is not fresh could hold anything (fresh shared memory happens to be
// zero, so bars that nobody paints would still look black at first).
TEST(WindowFullScreen, BarsBesideALetterboxedFrameShowTheBackgroundWhateverTheWindowImageHolds) {
  if (testing_x::RanOnDisplayOfItsOwn("1920x1080x24")) return;
  auto game = fw::New<fw::Window>();
  game->SetBackgroundColor(fw::Color::RGB(0, 0, 0));
  // Without a window manager, full screen alone leaves the size as it is.
  game->SetFullScreen(true);
  game->SetLeft(0);
  game->SetTop(0);
  game->SetSize(1920, 1080);
  auto canvas = fw::New<fw::Canvas>(game);
  canvas->SetDisplayScale(1.8);
  canvas->SetBounds(240, 0, 800, 600);
  auto surface = fw::GLSurface::OnCanvas(canvas, {});
  game->Show();
  QWidget* top = game->NativeWidget()->window();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return top->isVisible() && top->width() == 1920; }, 10000));
  ASSERT_TRUE(surface->MakeCurrent());
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  surface->Present();

  // Every pixel outside the frame black, the frame green.
  QRect frame(240, 0, 1440, 1080);
  std::string seen;
  auto barsBlack = [&] {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.width() != 1920 || shot.height() != 1080) {
      seen = "a screen of " + std::to_string(shot.width()) + "x" + std::to_string(shot.height());
      return false;
    }
    if (shot.pixel(frame.center()) != qRgb(0, 255, 0)) {
      seen = "the frame not shown";
      return false;
    }
    for (int y = 0; y < 1080; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < 1920; ++x) {
        if (frame.contains(x, y)) continue;
        if ((row[x] & 0xFFFFFFu) != 0) {
          seen = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is #" +
                 QString::number(row[x] & 0xFFFFFFu, 16).toStdString();
          return false;
        }
      }
    }
    return true;
  };
  EXPECT_TRUE(fw::Application::RunUntil(barsBlack, 10000)) << "first shown: " << seen;

  QBackingStore* store = top->backingStore();
  ASSERT_NE(store, nullptr);
  const QRect all(QPoint(0, 0), store->size());
  store->beginPaint(all);
  {
    QPainter painter(store->paintDevice());
    painter.fillRect(all, Qt::red);
  }
  store->endPaint();
  // The toolkit paints whatever it paints of the window over it.
  game->NativeWidget()->repaint();
  EXPECT_TRUE(fw::Application::RunUntil(barsBlack, 10000)) << "repainted: " << seen;

  // Another program's window over the whole screen, gone again.
  QWidget cover;
  QPalette blue = cover.palette();
  blue.setColor(QPalette::Window, Qt::blue);
  cover.setPalette(blue);
  cover.setAutoFillBackground(true);
  cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  cover.setGeometry(0, 0, 1920, 1080);
  cover.show();
  ASSERT_TRUE(fw::Application::RunUntil(
      [&] { return QGuiApplication::primaryScreen()->grabWindow(0, 100, 100, 1, 1).toImage().pixel(0, 0) == qRgb(0, 0, 255); },
      10000))
      << "the covering window never showed";
  cover.hide();
  EXPECT_TRUE(fw::Application::RunUntil(barsBlack, 10000)) << "uncovered: " << seen;

  // Placed anew (the screen changed size): bars on every side now.
  canvas->SetDisplayScale(1.0);
  canvas->SetBounds(560, 240, 800, 600);
  frame = QRect(560, 240, 800, 600);
  EXPECT_TRUE(fw::Application::RunUntil(barsBlack, 10000)) << "placed anew: " << seen;
  game->Close();
}

}  // namespace

