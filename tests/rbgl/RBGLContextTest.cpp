/*
 * Checks GL contexts drawn offscreen, over a toolkit canvas and over a whole window. A context
 * remembers its clear colour, texture and features, and Bind makes it current and applies them to
 * GL. Changes to a context that is not current are only remembered until then. Create, Graphics
 * and ReadPixel leave their context current, and the direct GL calls in the tests rely on that.
 */
#include "GLTestSupport.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using RBGL::RBGLColor;
using RBGL::RBGLContext;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

// Each side is rounded up: 100 becomes 128 and 60 becomes 64. GL's viewport must have the rounded
// size too, not the one asked for.
TEST(RBGLContext, OffscreenSidesArePowersOfTwo) {
  auto ctx = RBGLContext::Create(100, 60);
  EXPECT_EQ(ctx->Width(), 128);
  EXPECT_EQ(ctx->Height(), 64);
  EXPECT_EQ(ctx->Left(), 0);
  EXPECT_TRUE(ctx->Window().IsNil());
  GLint viewport[4] = {};
  ctx->Bind();
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 128);
  EXPECT_EQ(viewport[3], 64);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));

  // The top row of the reported size is inside the framebuffer.
  ctx->SetClearColor(RBGLColor(0, 0, 255, 255));
  RBGLContext::Clear();
  // The scissor test is on and limits what Clear reaches, so two opposite corners show that the
  // scissor box covers the whole framebuffer.
  EXPECT_EQ(ReadPixel(ctx, 0, 0), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(ReadPixel(ctx, 127, 63), (RGBA{0, 0, 255, 255}));

  EXPECT_THROW((void)RBGLContext::Create(0, 10), fw::OutOfBoundsException);
  EXPECT_THROW((void)RBGLContext::Create(10, -3), fw::OutOfBoundsException);
  // The empty references are typed to pick the canvas overload here and the window overload below.
  EXPECT_THROW((void)RBGLContext::Create(fw::Ref<fw::Canvas>()), fw::NilObjectException);
  EXPECT_THROW((void)RBGLContext::Create(fw::Ref<fw::Window>()), fw::NilObjectException);
}

// a is gone when the block ends, so b would get its handle if handles were recycled. Pictures file
// their textures by handle, and a reused one would lead to a texture of the dead context.
TEST(RBGLContext, HandlesAreNeverReused) {
  uint64_t first;
  {
    auto a = RBGLContext::Create(8, 8);
    first = a->Handle();
  }
  auto b = RBGLContext::Create(8, 8);
  auto c = RBGLContext::Create(8, 8);
  EXPECT_GT(b->Handle(), first);
  EXPECT_GT(c->Handle(), b->Handle());
}

TEST(RBGLContext, BindReappliesClearColourTextureAndFeatures) {
  auto a = RBGLContext::Create(16, 16);
  auto b = RBGLContext::Create(16, 16);
  a->SetClearColor(RBGLColor(255, 0, 0, 255));
  b->SetClearColor(RBGLColor(0, 255, 0, 255));
  // Recorded only: b is current now, a is not.
  a->Enable(RBGL::RBGLFeature::DepthTest, true);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  // b is current, so this change reaches GL at once, unlike the one to a.
  b->Enable(RBGL::RBGLFeature::Blend, false);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  a->Bind();
  EXPECT_TRUE(a->IsCurrent());
  EXPECT_FALSE(b->IsCurrent());
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  RBGLContext::Clear();
  b->Bind();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  RBGLContext::Clear();
  EXPECT_EQ(ReadPixel(a, 3, 3), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(b, 3, 3), (RGBA{0, 255, 0, 255}));
  // The last ReadPixel bound b, so b's switched-off blending must be in force again.
  EXPECT_TRUE(glIsEnabled(GL_BLEND) == GL_FALSE);

  // The texture comes back with its context.
  auto pic = fw::New<RBGL::RBGLPicture>(std::string(4 * 4 * 4, '\x7f'), 4, 4);
  a->SetTexture(pic);
  // b is still current, so a has only noted the picture. The texture is made when a is bound, as a
  // name belongs to the context it was made in.
  EXPECT_EQ(pic->TexturesByContext().count(a->Handle()), 0u);
  a->Bind();
  EXPECT_EQ(pic->TexturesByContext().count(a->Handle()), 1u);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  b->Bind();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  a->Bind();
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), pic->TexturesByContext().at(a->Handle()));
  // a is current here, so taking the texture away turns texturing off without another Bind.
  a->SetTexture(nullptr);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(RBGLContext, LastErrorReportsPendingGLErrorsOnce) {
  auto ctx = RBGLContext::Create(8, 8);
  EXPECT_EQ(ctx->LastError(), RBGL::RBGLErrorCode::NoError);
  // GL has no such capability and records GL_INVALID_ENUM. Reading the error clears it, so the
  // second LastError finds nothing.
  glEnable(0x1234);
  EXPECT_EQ(ctx->LastError(), RBGL::RBGLErrorCode::InvalidEnum);
  EXPECT_EQ(ctx->LastError(), RBGL::RBGLErrorCode::NoError);
}

TEST(RBGLContext, ClearMaskDefaultAndUnBind) {
  auto ctx = RBGLContext::Create(8, 8);
  ctx->SetClearColor(RBGLColor(9, 9, 9, 255));
  RBGLContext::Clear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ReadPixel(ctx, 0, 0), (RGBA{9, 9, 9, 255}));
  ctx->SetClearColor(RBGLColor(1, 2, 3, 255));
  // A mask of 0 names no buffer, so the pixel keeps 9, 9, 9 although the clear colour has changed.
  RBGLContext::Clear(0);
  EXPECT_EQ(ReadPixel(ctx, 0, 0), (RGBA{9, 9, 9, 255}));

  auto other = RBGLContext::Create(8, 8);
  ctx->UnBind();  // not current: nothing
  EXPECT_EQ(RBGL::private_current_context.Value().get(), other.get());
  other->UnBind();
  EXPECT_TRUE(RBGL::private_current_context.IsNil());
}

TEST(RBGLContext, ReadBackIsTopRowFirstAndSizedByPowersOfTwo) {
  auto ctx = rbgltest::ClearedOffscreen(128, 64);
  auto g = ctx->Graphics();
  // Blue top row, red bottom row of a 64 x 32 rectangle at the top left.
  glDisable(GL_TEXTURE_2D);
  // After Graphics, y counts down from the top, so this is the top row and the red one below is
  // row 31.
  glColor4ub(0, 0, 255, 255);
  glRecti(0, 0, 64, 1);
  glColor4ub(255, 0, 0, 255);
  glRecti(0, 31, 64, 32);

  // GetPicture counts y from the bottom, as GL does. The top 32 rows of a context 64 high are GL's
  // rows 32 to 63, hence the 32.
  auto pic = ctx->GetPicture(0, 32, 64, 32);
  EXPECT_EQ(pic->Width(), 64);
  EXPECT_FALSE(pic->Padded());
  const auto& d = pic->Data();
  ASSERT_EQ(d.size(), 64u * 32 * 3);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[2], 255);
  // Row 31 starts at byte 31 * 64 * 3 = 5952, with three bytes for each pixel and no gap between
  // rows.
  EXPECT_EQ(d[31 * 64 * 3], 255);
  pic->Bind();
  GLint mag = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(mag, GL_NEAREST);

  // The picture reports the 100 x 30 asked for, while its texture is 128 x 32; the difference
  // makes it padded.
  auto odd = ctx->GetPicture(0, 0, 100, 30);
  EXPECT_EQ(odd->Width(), 100);
  EXPECT_EQ(odd->ActualWidth(), 128);
  EXPECT_EQ(odd->ActualHeight(), 32);
  EXPECT_TRUE(odd->Padded());

  auto whole = ctx->GetPicture(0, 0);
  EXPECT_EQ(whole->Width(), 128);
  EXPECT_EQ(whole->Height(), 64);
  EXPECT_THROW((void)ctx->GetPicture(0, 0, 0, 5), fw::OutOfBoundsException);
  EXPECT_THROW((void)RBGL::RBGLPicture::FromContext(nullptr, 0, 0, 4, 4, RBGL::RBGLPicture::DefaultOptions()),
               fw::NilObjectException);
}

TEST(RBGLContext, ExtensionsMatchWholeNamesInAnyCase) {
  auto ctx = RBGLContext::Create(8, 8);
  const std::string list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const std::string first = list.substr(0, list.find(' '));
  ASSERT_GT(first.size(), 4u);
  EXPECT_TRUE(RBGLContext::IsExtensionSupported(first));
  std::string upper = first;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(RBGLContext::IsExtensionSupported(upper));
  // Both shortened names are still found in the list by a plain substring search, so they must
  // fail for not being whole names.
  EXPECT_FALSE(RBGLContext::IsExtensionSupported(first.substr(0, first.size() - 1)));
  EXPECT_FALSE(RBGLContext::IsExtensionSupported(first.substr(1)));
}

TEST(RBGLContext, PerspectiveDefaultsToTheContextsAspect) {
  auto ctx = RBGLContext::Create(640, 480);  // 1024 x 512
  // The aspect passed here makes the context use its own, taken from the rounded sides. With the
  // requested 640 / 480, m[0] would be 0.75 instead of 0.5.
  ctx->SetMatrixPerspective(90, -10000, 1, 100);
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  // f / aspect with f = 1 / tan(45 degrees) = 1 and aspect 1024 / 512.
  EXPECT_NEAR(m[0], 0.5, 1e-9);
  EXPECT_NEAR(m[5], 1.0, 1e-9);
}

// A 120 x 80 canvas placed at (20, 30), so a context that ignored the offset would draw in the
// wrong part of the window. The window is not shown yet; the tests that need it on screen show it
// themselves.
class CanvasContext : public ::testing::Test {
 protected:
  void SetUp() override {
    window = fw::New<fw::Window>();
    window->SetSize(300, 200);
    window->SetBackgroundColor(fw::Color::RGB(10, 20, 30));
    canvas = fw::New<fw::Canvas>(window);
    canvas->SetBounds(20, 30, 120, 80);
  }
  fw::Ref<fw::Window> window;
  fw::Ref<fw::Canvas> canvas;
};

TEST_F(CanvasContext, MadeBeforeTheWindowShowsAndDrawsOverTheLastFrame) {
  auto ctx = RBGLContext::Create(canvas);
  EXPECT_EQ(ctx->Width(), 120);
  EXPECT_EQ(ctx->Height(), 80);
  EXPECT_EQ(ctx->Left(), 20);
  EXPECT_EQ(ctx->Top(), 30);
  EXPECT_EQ(ctx->Window().get(), window.get());
  EXPECT_EQ(ctx->ClearColor(), RBGLColor(10, 20, 30, 255));
  ctx->Bind();
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  RBGLContext::Clear();
  EXPECT_EQ(ReadPixel(ctx, 5, 5), (RGBA{10, 20, 30, 255}));

  window->Show();
  fw::Application::DoEvents(50);
  // Frame 1 clears and fills the top left; frame 2 only adds the bottom
  // right; the toolkit shows the frames in between.
  auto g = ctx->Graphics();
  RBGLContext::Clear();
  glDisable(GL_TEXTURE_2D);
  glColor4ub(255, 255, 0, 255);
  glRecti(0, 0, 10, 10);
  ctx->Flush();
  fw::Application::DoEvents(50);
  fw::Application::DoEvents(50);

  // The toolkit may have made its own context current while the loop ran, so the graphics is
  // fetched again. There is no Clear this time: the yellow square from frame 1 must still be
  // there.
  g = ctx->Graphics();
  glColor4ub(0, 255, 255, 255);
  glRecti(110, 70, 120, 80);
  ctx->Flush();
  fw::Application::DoEvents(50);
  EXPECT_EQ(ReadPixel(ctx, 2, 2), (RGBA{255, 255, 0, 255}));
  EXPECT_EQ(ReadPixel(ctx, 115, 75), (RGBA{0, 255, 255, 255}));
  // Neither frame drew here, so the clear colour of frame 1 must have survived.
  EXPECT_EQ(ReadPixel(ctx, 60, 40), (RGBA{10, 20, 30, 255}));
}

// The toolkit switches GL contexts without telling this library. If ctx were still recorded as
// current afterwards, drawing would go to the toolkit's context, so the record must turn nil.
TEST_F(CanvasContext, ForgetsTheCurrentContextWhenTheToolkitPaints) {
  window->Show();
  fw::Application::DoEvents(50);
  auto ctx = RBGLContext::Create(canvas);
  auto g = ctx->Graphics();
  EXPECT_TRUE(ctx->IsCurrent());
  ctx->Flush();
  // The toolkit paints and composes the window with its own contexts.
  EXPECT_TRUE(fw::Application::RunUntil([] { return RBGL::private_current_context.IsNil(); }, 5000));
  EXPECT_TRUE(RBGL::private_current_graphics.IsNil());
  // The next drawing call binds again and lands in the canvas.
  g->Bind();
  glDisable(GL_TEXTURE_2D);
  glColor4ub(255, 0, 255, 255);
  glRecti(0, 0, 120, 80);
  EXPECT_EQ(ReadPixel(ctx, 50, 50), (RGBA{255, 0, 255, 255}));
}

TEST_F(CanvasContext, SurfaceGoneReportsNothingAndCannotBind) {
  auto ctx = RBGLContext::Create(canvas);
  // The context does not keep its surface alive: once these references go, it reports size 0 and
  // no window instead of failing.
  window.Reset();
  canvas.Reset();
  EXPECT_EQ(ctx->Width(), 0);
  EXPECT_EQ(ctx->Height(), 0);
  EXPECT_TRUE(ctx->Window().IsNil());
  // Drops the record of the current context, so that Bind starts from nothing and has to need the
  // lost surface.
  RBGL::private_forget_current();
  EXPECT_THROW(ctx->Bind(), RBGL::RBGLException);
}

TEST(RBGLContextWindow, CoversTheWholeWindow) {
  auto window = fw::New<fw::Window>();
  window->SetSize(160, 90);
  window->SetBackgroundColor(fw::Color::RGB(200, 0, 0));
  window->Show();
  fw::Application::DoEvents(50);
  auto ctx = RBGLContext::Create(window);
  EXPECT_EQ(ctx->Width(), 160);
  EXPECT_EQ(ctx->Height(), 90);
  EXPECT_EQ(ctx->Window().get(), window.get());
  ctx->Bind();
  RBGLContext::Clear();
  // (159, 89) is the last pixel of the 160 x 90 window, so its colour shows that the context
  // reaches the far corner.
  EXPECT_EQ(ReadPixel(ctx, 159, 89), (RGBA{200, 0, 0, 255}));
}

}  // namespace
