#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/gl/GLSurface.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <dlfcn.h>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tests/common/XServer.h"

namespace {

std::array<int, 4> Pixel(int x, int y) {
  uint8_t px[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2], px[3]};
}

void ClearTo(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

TEST(GLSurface, OffscreenCompatibilityContextWithUniqueIds) {
  auto a = fw::GLSurface::Offscreen(64, 32, {});
  auto b = fw::GLSurface::Offscreen(16, 16, {});
  EXPECT_GT(b->Id(), a->Id());
  EXPECT_EQ(a->Width(), 64);
  EXPECT_EQ(a->Height(), 32);
  ASSERT_TRUE(a->MakeCurrent());
  EXPECT_TRUE(a->IsCurrent());
  EXPECT_FALSE(b->IsCurrent());
  // Immediate mode works as written.
  ClearTo(0, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 32, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(0, 255, 0);
  glBegin(GL_QUADS);
  glVertex2d(0, 0);
  glVertex2d(10, 0);
  glVertex2d(10, 10);
  glVertex2d(0, 10);
  glEnd();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(Pixel(5, 31 - 5), (std::array<int, 4>{0, 255, 0, 255}));

  ASSERT_TRUE(b->MakeCurrent());
  ClearTo(1, 0, 0);
  ASSERT_TRUE(a->MakeCurrent());
  EXPECT_EQ(Pixel(5, 31 - 5), (std::array<int, 4>{0, 255, 0, 255}));
  fw::GLSurface::DoneCurrent();
  EXPECT_FALSE(a->IsCurrent());
}

// A window of that size with a canvas at (x, y) and a surface on it.
struct CanvasSurface {
  fw::Ref<fw::Window> window;
  fw::Ref<fw::Canvas> canvas;
  fw::Ref<fw::GLSurface> surface;
};
CanvasSurface MakeCanvasSurface(int windowWidth, int windowHeight, int x, int y, int width, int height) {
  auto window = fw::New<fw::Window>();
  window->SetSize(windowWidth, windowHeight);
  auto canvas = fw::New<fw::Canvas>(window);
  canvas->SetBounds(x, y, width, height);
  auto surface = fw::GLSurface::OnCanvas(canvas, {});
  return {window, canvas, surface};
}

// A texture of the surface's context, of one colour.
GLuint SolidTexture(int width, int height, std::array<uint8_t, 4> colour) {
  std::vector<uint8_t> texels;
  for (int i = 0; i < width * height; ++i) texels.insert(texels.end(), colour.begin(), colour.end());
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// A copy made on the surface's own thread lands where it was asked to, and
// only there; it counts as landed till the next copy or till it is said to
// be drawn over. Without the surface's context current, or without a
// texture, nothing is begun.
TEST(GLSurface, ACopyAheadLandsInTheFrameWhereItWasAsked) {
  auto s = fw::GLSurface::Offscreen(32, 16, {});
  ASSERT_TRUE(s->MakeCurrent());
  ClearTo(0, 0, 1);
  const GLuint red = SolidTexture(8, 4, {255, 0, 0, 255});
  const std::array<int, 4> r{255, 0, 0, 255}, b{0, 0, 255, 255};
  const uint64_t copy = s->CopyAhead(red, 8, 4, 3, 2);
  ASSERT_NE(copy, 0u);
  s->WaitForCopy();
  for (const auto& [x, y, expected] : std::vector<std::tuple<int, int, std::array<int, 4>>>{
           {3, 2, r}, {10, 5, r}, {2, 2, b}, {11, 5, b}, {3, 1, b}, {3, 6, b}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_EQ(Pixel(x, y), expected);
  }
  EXPECT_TRUE(s->CopyLanded(copy));
  EXPECT_FALSE(s->CopyLanded(0));
  s->ForgetCopy();
  EXPECT_FALSE(s->CopyLanded(copy));
  const uint64_t again = s->CopyAhead(red, 8, 4, 20, 10);
  EXPECT_GT(again, copy);
  EXPECT_TRUE(s->CopyLanded(again));
  EXPECT_FALSE(s->CopyLanded(copy));
  EXPECT_EQ(Pixel(20, 10), r);

  EXPECT_EQ(s->CopyAhead(0, 8, 4, 0, 0), 0u);
  fw::GLSurface::DoneCurrent();
  EXPECT_EQ(s->CopyAhead(red, 8, 4, 0, 0), 0u);
  ASSERT_TRUE(s->MakeCurrent());
  EXPECT_EQ(Pixel(0, 0), b);
  glDeleteTextures(1, &red);
}

// A frame asked to be shown is never copied over before it is: a copy
// ahead waits for the frame to be shown, and is begun after.
TEST(GLSurface, ACopyAheadNeverCoversAFrameNotYetShown) {
  const CanvasSurface on = MakeCanvasSurface(100, 80, 0, 0, 40, 30);
  const fw::Ref<fw::GLSurface>& s = on.surface;
  on.window->Show();
  fw::Application::DoEvents(50);
  ASSERT_TRUE(s->MakeCurrent());
  ClearTo(0, 0, 1);
  const GLuint red = SolidTexture(4, 4, {255, 0, 0, 255});
  glFlush();
  const uint64_t shown = s->FramesShown();
  s->Present();
  EXPECT_EQ(s->CopyAhead(red, 4, 4, 0, 0), 0u);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return s->FramesShown() > shown; }, 10000));
  ASSERT_TRUE(s->MakeCurrent());
  const uint64_t copy = s->CopyAhead(red, 4, 4, 0, 0);
  EXPECT_NE(copy, 0u);
  EXPECT_TRUE(s->CopyLanded(copy));
  EXPECT_EQ(Pixel(1, 1), (std::array<int, 4>{255, 0, 0, 255}));
  glDeleteTextures(1, &red);
}

TEST(GLSurface, CanvasSurfaceKeepsItsFramebufferBetweenFrames) {
  int foreign = 0;
  fw::GLSurface::SetForeignCurrentHandler([&] { ++foreign; });
  auto [window, canvas, s] = MakeCanvasSurface(200, 100, 10, 10, 50, 40);
  // Usable before the window shows.
  ASSERT_TRUE(s->MakeCurrent());
  EXPECT_EQ(s->Width(), 50);
  EXPECT_EQ(s->Height(), 40);
  ClearTo(0, 0, 1);
  window->Show();
  fw::Application::DoEvents(50);
  ASSERT_TRUE(s->MakeCurrent());
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 10, 10);
  ClearTo(1, 1, 0);
  glDisable(GL_SCISSOR_TEST);
  glFlush();
  s->Present();
  // The frame is shown through the toolkit's own context once the server
  // has shown the window, which on a busy machine takes a while.
  EXPECT_TRUE(fw::Application::RunUntil([&] { return foreign > 0; }, 10000));
  ASSERT_TRUE(s->MakeCurrent());
  EXPECT_EQ(Pixel(2, 2), (std::array<int, 4>{255, 255, 0, 255}));
  EXPECT_EQ(Pixel(30, 30), (std::array<int, 4>{0, 0, 255, 255}));
  fw::GLSurface::SetForeignCurrentHandler(nullptr);

  // The canvas goes: the surface reports nothing and cannot be made current.
  canvas.Reset();
  EXPECT_FALSE(s->MakeCurrent());
  EXPECT_EQ(s->Width(), 0);
  EXPECT_THROW((void)fw::GLSurface::OnCanvas(nullptr, {}), fw::NilObjectException);
}

// What the screen shows at a point of the canvas (top-left origin).
std::array<int, 4> ScreenPixel(const fw::Ref<fw::Canvas>& canvas, int x, int y) {
  const QPoint at = canvas->NativeWidget()->mapToGlobal(QPoint(x, y));
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
  const QRgb c = shot.pixel(0, 0);
  return {qRed(c), qGreen(c), qBlue(c), 255};
}

TEST(GLSurface, PresentShowsTheFrameUprightInTheWindow) {
  auto window = fw::New<fw::Window>();
  window->SetSize(200, 100);
  auto canvas = fw::New<fw::Canvas>(window);
  canvas->SetBounds(10, 10, 50, 40);
  // Away from the top left, where the windows of tests running beside this
  // one open.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window->NativeWidget()->move(screen.right() - 210, screen.bottom() - 110);
  window->Show();
  window->NativeWidget()->raise();
  fw::Application::DoEvents(50);
  auto s = fw::GLSurface::OnCanvas(canvas, {});
  ASSERT_TRUE(s->MakeCurrent());
  ClearTo(0, 0, 1);
  // GL's rows count from the bottom: this is the canvas's bottom left.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 10, 10);
  ClearTo(1, 1, 0);
  glDisable(GL_SCISSOR_TEST);
  glFlush();
  s->Present();
  // What the screen shows is waited for as a whole, and judged as the wait
  // last saw it: a window of a test running beside this one may cover the
  // canvas for a moment, also right after the wait.
  const std::array<int, 4> yellow{255, 255, 0, 255}, blue{0, 0, 255, 255};
  std::array<int, 4> middle{}, bottomLeft{}, bottomRight{};
  fw::Application::RunUntil([&] {
    middle = ScreenPixel(canvas, 25, 5), bottomLeft = ScreenPixel(canvas, 2, 37);
    bottomRight = ScreenPixel(canvas, 45, 35);
    return middle == blue && bottomLeft == yellow && bottomRight == blue;
  }, 10000);
  EXPECT_EQ(middle, blue);
  EXPECT_EQ(bottomLeft, yellow);
  EXPECT_EQ(bottomRight, blue);

  // A frame that does not clear adds to the one shown; the canvas grows and
  // the surface with it.
  canvas->SetBounds(10, 10, 80, 60);
  fw::Application::DoEvents(50);
  ASSERT_TRUE(s->MakeCurrent());
  EXPECT_EQ(s->Width(), 80);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 80);
  EXPECT_EQ(viewport[3], 60);
  ClearTo(0, 1, 0);
  glEnable(GL_SCISSOR_TEST);
  glScissor(70, 50, 10, 10);
  ClearTo(1, 0, 0);
  glDisable(GL_SCISSOR_TEST);
  glFlush();
  s->Present();
  const std::array<int, 4> green{0, 255, 0, 255};
  std::array<int, 4> topRight{}, inside{};
  fw::Application::RunUntil([&] {
    topRight = ScreenPixel(canvas, 75, 5), inside = ScreenPixel(canvas, 40, 40);
    return topRight[0] == 255 && inside == green;
  }, 10000);
  EXPECT_EQ(topRight[0], 255);
  EXPECT_EQ(inside, green);
}

// Real pointer events, made by the X server's test extension, pass through
// the window that shows the frames and reach the canvas beneath it. The
// pointer is the display's: on a display shared with tests running beside
// this one, their windows would take it.
TEST(GLSurface, ThePointerReachesTheCanvasUnderTheShownFrame) {
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11 || !xtst || !xlib) GTEST_SKIP() << "needs X11 and its test extension";
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned, int, unsigned long);
  using Flush = int (*)(Display*);
  auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
  auto flush = reinterpret_cast<Flush>(dlsym(xlib, "XFlush"));
  Display* display = x11->display();
  if (!motion || !button || !flush || !display)
    GTEST_SKIP() << "needs X11 and its test extension";

  auto window = fw::New<fw::Window>();
  window->SetSize(200, 150);
  auto canvas = fw::New<fw::Canvas>(window);
  canvas->SetBounds(20, 30, 120, 80);
  std::vector<std::string> log;
  auto at = [](const char* what, int x, int y) { return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y); };
  canvas->MouseEnter = [&] { log.push_back("Enter"); };
  canvas->MouseExit = [&] { log.push_back("Exit"); };
  canvas->MouseMove = [&](int x, int y) { log.push_back(at("Move", x, y)); };
  canvas->MouseDown = [&](int x, int y) {
    log.push_back(at("Down", x, y));
    return true;
  };
  canvas->MouseDrag = [&](int x, int y) { log.push_back(at("Drag", x, y)); };
  canvas->MouseUp = [&](int x, int y) { log.push_back(at("Up", x, y)); };
  auto s = fw::GLSurface::OnCanvas(canvas, {});
  window->Show();
  window->NativeWidget()->raise();
  fw::Application::DoEvents(100);
  ASSERT_TRUE(s->MakeCurrent());
  ClearTo(1, 0, 0);
  glFlush();
  s->Present();
  fw::Application::DoEvents(50);

  auto send = [&](auto&& fake, const std::string& awaited) {
    fake();
    flush(display);
    return fw::Application::RunUntil(
        [&] { return !log.empty() && log.back() == awaited; }, 3000);
  };
  const QPoint origin = canvas->NativeWidget()->mapToGlobal(QPoint(0, 0));
  const QPoint outside = window->NativeWidget()->mapToGlobal(QPoint(5, 5));
  motion(display, -1, outside.x(), outside.y(), 0);
  flush(display);
  fw::Application::DoEvents(50);
  log.clear();
  EXPECT_TRUE(send([&] { motion(display, -1, origin.x() + 30, origin.y() + 20, 0); }, "Move 30,20"));
  EXPECT_TRUE(send([&] { button(display, 1, 1, 0); }, "Down 30,20"));
  EXPECT_TRUE(send([&] { motion(display, -1, origin.x() + 40, origin.y() + 25, 0); }, "Drag 40,25"));
  EXPECT_TRUE(send([&] { button(display, 1, 0, 0); }, "Up 40,25"));
  EXPECT_TRUE(send([&] { motion(display, -1, outside.x(), outside.y(), 0); }, "Exit"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Enter");
}

// Hard edges and smooth shading, drawn into the current framebuffer of
// 80 x 60 pixels.
void DrawStretchPattern() {
  ClearTo(0.1f, 0.2f, 0.9f);
  glEnable(GL_SCISSOR_TEST);
  const float colours[][3] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    glScissor(3 + 15 * i, 5 + 9 * i, 11, 7 + 3 * i);
    ClearTo(colours[i][0], colours[i][1], colours[i][2]);
  }
  // A one-pixel grid in the lower right.
  for (int k = 0; k < 8; ++k) {
    glScissor(50 + 3 * k, 0, 1, 20);
    ClearTo(1, 1, 1);
  }
  glDisable(GL_SCISSOR_TEST);
  glFlush();
}

// A canvas magnified 1.6 times shows its frame stretched smoothly: the same
// picture, to within a few levels on every pixel, as GL's own linear
// filtering makes of it.
TEST(GLSurface, AMagnifiedCanvasShowsItsFrameSmoothlyStretched) {
  // What GL's linear blit makes of the pattern, 128 x 96.
  auto offscreen = fw::GLSurface::Offscreen(80, 60, {});
  ASSERT_TRUE(offscreen->MakeCurrent());
  DrawStretchPattern();
  QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
  GLint source = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &source);
  GLuint target = 0, texture = 0;
  gl->glGenTextures(1, &texture);
  gl->glBindTexture(GL_TEXTURE_2D, texture);
  gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 96, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl->glGenFramebuffers(1, &target);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
  gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(source));
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  gl->glBlitFramebuffer(0, 0, 80, 60, 0, 0, 128, 96, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
  std::vector<uint8_t> reference(128 * 96 * 4);
  glReadPixels(0, 0, 128, 96, GL_RGBA, GL_UNSIGNED_BYTE, reference.data());
  gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(source));
  gl->glDeleteFramebuffers(1, &target);
  gl->glDeleteTextures(1, &texture);

  auto window = fw::New<fw::Window>();
  window->SetSize(200, 140);
  auto canvas = fw::New<fw::Canvas>(window);
  canvas->SetDisplayScale(1.6);
  canvas->SetBounds(10, 10, 80, 60);
  // Beside the window of the test above, which may run at the same time.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window->NativeWidget()->move(screen.right() - 430, screen.bottom() - 150);
  window->Show();
  window->NativeWidget()->raise();
  fw::Application::DoEvents(50);
  auto s = fw::GLSurface::OnCanvas(canvas, {});
  ASSERT_TRUE(s->MakeCurrent());
  EXPECT_EQ(s->Width(), 80);
  DrawStretchPattern();
  s->Present();

  // The worst difference of any channel of any pixel from the reference.
  auto worst = [&] {
    const QPoint at = canvas->NativeWidget()->mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 128, 96).toImage();
    if (shot.width() != 128 || shot.height() != 96) return 255;
    int most = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) {
        const QRgb c = shot.pixel(x, y);
        const uint8_t* r = &reference[static_cast<std::size_t>((95 - y) * 128 + x) * 4];
        most = std::max({most, std::abs(qRed(c) - r[0]), std::abs(qGreen(c) - r[1]), std::abs(qBlue(c) - r[2])});
      }
    return most;
  };
  int difference = 255;
  fw::Application::RunUntil([&] { return (difference = worst()) <= 3; }, 10000);
  EXPECT_LE(difference, 3);
}

// Records the areas a widget is asked to paint.
class PaintedAreas final : public QObject {
 public:
  explicit PaintedAreas(QWidget* widget) { widget->installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return QObject::eventFilter(obj, e);
  }
};

// The frames cover the canvas: the window's background behind it is never
// painted under it (that would write a window-sized image nobody sees),
// until the surface goes. Around the canvas the X server shows the
// background, so the toolkit paints nothing there either.
TEST(GLSurface, TheWindowPaintsNothingUnderTheShownFrames) {
  auto window = fw::New<fw::Window>();
  window->SetSize(200, 100);
  window->SetBackgroundColor(fw::Color::RGB(10, 20, 30));
  auto canvas = fw::New<fw::Canvas>(window);
  canvas->SetBounds(10, 10, 50, 40);
  QWidget* behind = canvas->NativeWidget()->parentWidget();
  ASSERT_NE(behind, nullptr);
  const QRect under = canvas->NativeWidget()->geometry();
  PaintedAreas areas(behind);
  auto s = fw::GLSurface::OnCanvas(canvas, {});
  window->Show();
  // Until the server has shown the window, the toolkit keeps every repaint
  // for later and the checks below would see no painting at all.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return behind->window()->testAttribute(Qt::WA_Mapped); }, 10000));
  behind->repaint();
  EXPECT_FALSE(areas.painted.intersects(under)) << "painted under the frames";
  EXPECT_TRUE(areas.painted.isEmpty()) << "painted beside the frames";

  s.Reset();
  areas.painted = QRegion();
  behind->repaint();
  EXPECT_TRUE(areas.painted.contains(under.center()));
}

// Frame after frame of the same drawing reuses the memory the last frame
// freed: a heap that gave its top back after each frame and took it again
// touched hundreds of fresh pages a frame.
TEST(GLSurface, SteadyFramesTouchNoFreshMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // What this guards is the C library heap's trim threshold: the heap's top
  // is not given back and taken again every frame. Under the sanitizer that
  // heap is not used at all, and its allocator holds every freed block in
  // quarantine, so each frame's blocks are fresh pages by design: the count
  // would measure the sanitizer, not the program.
  GTEST_SKIP() << "the sanitizer's allocator replaces the heap whose trimming this counts";
#endif
  auto s = fw::GLSurface::Offscreen(800, 600, {});
  ASSERT_TRUE(s->MakeCurrent());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 800, 600, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  auto frame = [] {
    ClearTo(0, 0, 0);
    // Many small draws, as a wave of sprites makes: the renderer's per-frame
    // blocks grow with them.
    for (int i = 0; i < 3000; ++i) {
      glColor4ub(static_cast<GLubyte>(i), 90, 200, 128);
      const double x = (i * 37) % 780, y = (i * 53) % 580;
      glBegin(GL_QUADS);
      glVertex2d(x, y);
      glVertex2d(x + 20, y);
      glVertex2d(x + 20, y + 20);
      glVertex2d(x, y + 20);
      glEnd();
    }
    glFinish();
  };
  auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
  };
  for (int i = 0; i < 20; ++i) frame();
  const long before = faults();
  constexpr int kFrames = 60;
  for (int i = 0; i < kFrames; ++i) frame();
  // Measured: some 15 a frame (blocks of their own the renderer maps), and
  // nearly 90 while the heap gave its top back.
  EXPECT_LT((faults() - before) / kFrames, 45) << "fresh pages a frame";
  glDisable(GL_BLEND);
  fw::GLSurface::DoneCurrent();
}

TEST(GLSurface, WindowSurfaceFollowsTheWindowsSize) {
  auto window = fw::New<fw::Window>();
  window->SetSize(120, 80);
  window->Show();
  fw::Application::DoEvents(50);
  auto s = fw::GLSurface::OnWindow(window, {});
  ASSERT_TRUE(s->MakeCurrent());
  EXPECT_EQ(s->Width(), 120);
  window->SetSize(150, 90);
  fw::Application::DoEvents(50);
  EXPECT_EQ(s->Width(), 150);
  EXPECT_EQ(s->Height(), 90);
  window.Reset();
  EXPECT_FALSE(s->MakeCurrent());
}

TEST(Canvas, GeometryAndWindow) {
  auto window = fw::New<fw::Window>();
  fw::Canvas canvas(window);
  canvas.SetBounds(5, 6, 70, 80);
  EXPECT_EQ(canvas.Left(), 5);
  EXPECT_EQ(canvas.Top(), 6);
  EXPECT_EQ(canvas.Width(), 70);
  EXPECT_EQ(canvas.Height(), 80);
  EXPECT_TRUE(canvas.Visible());
  canvas.SetVisible(false);
  EXPECT_FALSE(canvas.Visible());
  EXPECT_EQ(canvas.Window().get(), window.get());
  window.Reset();
  EXPECT_TRUE(canvas.Window().IsNil());
  EXPECT_EQ(canvas.Width(), 0);
  EXPECT_EQ(canvas.NativeWidget(), nullptr);
  EXPECT_THROW(fw::Canvas(nullptr), fw::NilObjectException);
}

TEST(Window, BackgroundColourReadsBack) {
  fw::Window w;
  w.SetBackgroundColor(fw::Color::RGB(1, 2, 3));
  EXPECT_EQ(w.BackgroundColor(), fw::Color::RGB(1, 2, 3));
}

}  // namespace
