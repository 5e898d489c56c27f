#include "framework/Application.h"
#include "framework/Canvas.h"
#include "framework/GLSurface.h"
#include "framework/Window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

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

TEST(GLSurface, CanvasSurfaceKeepsItsFramebufferBetweenFrames) {
  auto window = fw::New<fw::Window>();
  window->SetSize(200, 100);
  auto canvas = fw::New<fw::Canvas>(window);
  canvas->SetBounds(10, 10, 50, 40);
  int foreign = 0;
  fw::GLSurface::SetForeignCurrentHandler([&] { ++foreign; });
  auto s = fw::GLSurface::OnCanvas(canvas, {});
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
  fw::Application::DoEvents(50);
  fw::Application::DoEvents(50);
  EXPECT_GT(foreign, 0);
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
