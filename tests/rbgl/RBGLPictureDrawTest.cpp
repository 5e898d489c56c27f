// Drawing and tiling pictures, checked on the pixels read back.

#include "GLTestSupport.h"
#include "RBGLTestPeers.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLMatrixScope.h"
#include "rbgl/RBGLPicture.h"

#include "framework/graphics/Graphics.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <vector>

namespace {

using RBGL::RBGLPicture;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

const RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

// Left half red, right half green; one blue pixel row at the bottom.
fw::Ref<fw::Picture> Halves(int w, int h) {
  auto p = rbgltest::SolidPicture(w, h, fw::Color::RGB(255, 0, 0));
  p->Graphics()->SetForeColor(fw::Color::RGB(0, 255, 0));
  p->Graphics()->FillRectangle(w / 2, 0, w - w / 2, h);
  p->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 255));
  p->Graphics()->FillRectangle(0, h - 1, w, 1);
  return p;
}

class PictureDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = rbgltest::ClearedOffscreen(256, 128);
    g = ctx->Graphics();
    g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  }
  fw::Ref<RBGL::RBGLContext> ctx;
  fw::Ref<RBGL::RBGLGraphics> g;
};

TEST_F(PictureDraw, NaturalSizeAtItsPosition) {
  auto pic = RBGLPicture::From(Halves(32, 16));
  pic->DrawInto(g, 10, 20);
  EXPECT_EQ(ReadPixel(ctx, 10, 20), kRed);
  EXPECT_EQ(ReadPixel(ctx, 41, 20), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 41, 35), kBlue);
  EXPECT_EQ(ReadPixel(ctx, 9, 20), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 42, 20), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 10, 36), kBlack);
  EXPECT_EQ(ctx->Texture().get(), pic.get());
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(PictureDraw, PaddedPictureShowsOnlyItself) {
  auto pic = RBGLPicture::From(Halves(100, 60));
  ASSERT_TRUE(pic->Padded());
  pic->DrawInto(g, 0, 0);
  EXPECT_EQ(ReadPixel(ctx, 99, 0), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 0, 59), kBlue);
  EXPECT_EQ(ReadPixel(ctx, 100, 0), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 0, 60), kBlack);
}

TEST_F(PictureDraw, StretchSourceRectangleAndRotation) {
  auto pic = RBGLPicture::From(Halves(32, 16));
  pic->DrawInto(g, 0, 0, {64, 32});
  EXPECT_EQ(ReadPixel(ctx, 20, 10), kRed);
  EXPECT_EQ(ReadPixel(ctx, 50, 10), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 64, 10), kBlack);

  // The right half only, by name and value.
  pic->DrawInto(g, 100, 0, {"SourceX", 16, "SourceWidth", 16, "DestWidth", 16});
  EXPECT_EQ(ReadPixel(ctx, 100, 0), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 115, 0), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 116, 0), kBlack);

  // A quarter turn clockwise about the centre: the red left half ends up on
  // top, the blue bottom row on the left.
  pic->DrawInto(g, 150, 40, {std::numbers::pi / 2});
  // Centre (166, 48); the turned picture spans x 158 ... 173, y 32 ... 63.
  EXPECT_EQ(ReadPixel(ctx, 165, 35), kRed);
  EXPECT_EQ(ReadPixel(ctx, 165, 60), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 158, 45), kBlue);
  EXPECT_EQ(ReadPixel(ctx, 180, 45), kBlack);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}

// Plain numbers in place stand for the names in order; each list draws
// what the same values given by name draw.
TEST_F(PictureDraw, NumbersInPlaceDrawAsTheSameValuesByName) {
  auto pic = RBGLPicture::From(Halves(32, 16));
  const double turn = 0.7;
  struct Case {
    const char* name;
    std::vector<fw::Variant> inPlace, byName;
  } cases[] = {
      {"turn", {turn}, {"Orientation", turn}},
      {"whole number turn", {fw::Variant(int64_t{2})}, {"Orientation", 2.0}},
      {"size", {40, 24}, {"DestWidth", 40, "DestHeight", 24}},
      {"size and turn", {40, 24, turn}, {"DestWidth", 40, "DestHeight", 24, "Orientation", turn}},
      {"size and source corner", {40, 24, 8, 2}, {"DestWidth", 40, "DestHeight", 24, "SourceX", 8, "SourceY", 2}},
      {"all seven",
       {40, 24, 8, 2, 16, 12, turn},
       {"DestWidth", 40, "DestHeight", 24, "SourceX", 8, "SourceY", 2, "SourceWidth", 16, "SourceHeight", 12,
        "Orientation", turn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rbgltest::Drawn inPlace = rbgltest::DrawCounted(ctx, [&] { pic->DrawInto(g, 60, 40, c.inPlace); });
    const rbgltest::Drawn byName = rbgltest::DrawCounted(ctx, [&] { pic->DrawInto(g, 60, 40, c.byName); });
    EXPECT_GT(inPlace.fragments, 0u);
    EXPECT_EQ(inPlace.fragments, byName.fragments);
    EXPECT_EQ(rbgltest::Differing(inPlace, byName, 0), 0);
  }
}

TEST_F(PictureDraw, ModulatedByTheBoundColourAndOneBitDrawsUnblended) {
  auto white = RBGLPicture::From(rbgltest::SolidPicture(8, 8, fw::Color::RGB(255, 255, 255)));
  RBGL::RBGLColor(255, 0, 0, 255).Bind();
  white->DrawInto(g, 0, 0);
  EXPECT_EQ(ReadPixel(ctx, 4, 4), kRed);

  // Pure white is transparent; the alpha test drops it.
  ctx->Enable(RBGL::RBGLFeature::AlphaTest, true);
  glAlphaFunc(GL_GREATER, 0.0f);
  auto sprite = rbgltest::SolidPicture(8, 8, fw::Color::RGB(0, 0, 255));
  sprite->SetPixel(0, 0, fw::Color::RGB(255, 255, 255));
  sprite->SetTransparent(1);
  auto pic = RBGLPicture::From(sprite);
  ASSERT_EQ(pic->Transparent(), 1);
  RBGL::RBGLColor(255, 255, 255, 128).Bind();
  pic->DrawInto(g, 20, 0);
  EXPECT_EQ(ReadPixel(ctx, 20, 0), kBlack);
  // Blending off: the colour's alpha does not fade it.
  const RGBA drawn = ReadPixel(ctx, 24, 4);
  EXPECT_EQ(drawn[0], 0);
  EXPECT_EQ(drawn[1], 0);
  EXPECT_EQ(drawn[2], 255);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(PictureDraw, NothingWithoutACurrentContext) {
  auto pic = RBGLPicture::From(Halves(8, 8));
  RBGL::private_forget_current();
  RBGL::private_current_graphics = g;  // the target still thinks it is bound
  EXPECT_NO_THROW(pic->DrawInto(g, 0, 0));
  EXPECT_TRUE(pic->TexturesByContext().empty());
  EXPECT_THROW(pic->DrawInto(nullptr, 0, 0), fw::NilObjectException);
}

TEST_F(PictureDraw, RepeatPathTilesWithOneQuadAndPutsThingsBack) {
  auto pic = RBGLPicture::From(Halves(16, 16));
  ASSERT_FALSE(pic->Padded());
  ctx->SetTexture(nullptr);
  pic->TileInto(g, 0, 0, 64, 32, {4});
  // Column 0 shows picture column 4 (red), column 12 picture column 0.
  EXPECT_EQ(ReadPixel(ctx, 0, 0), kRed);
  EXPECT_EQ(ReadPixel(ctx, 4, 0), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 12, 0), kRed);
  EXPECT_EQ(ReadPixel(ctx, 63, 31), kBlue);
  EXPECT_EQ(ReadPixel(ctx, 64, 0), kBlack);
  EXPECT_TRUE(ctx->Texture().IsNil());

  pic->Bind();
  GLint wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_CLAMP);
  pic->TileInto(g, 0, 40, 32, 16);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_CLAMP);
  EXPECT_EQ(ctx->Texture().get(), pic.get());
}

TEST_F(PictureDraw, TilePathCoversPieceByPiece) {
  auto source = Halves(100, 20);
  auto pic = RBGLPicture::From(source);
  ASSERT_TRUE(pic->Padded());
  pic->TileInto(g, 0, 0, 250, 50);
  EXPECT_EQ(ReadPixel(ctx, 49, 0), kRed);
  EXPECT_EQ(ReadPixel(ctx, 50, 0), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 149, 0), kRed);
  EXPECT_EQ(ReadPixel(ctx, 210, 0), kRed);
  EXPECT_EQ(ReadPixel(ctx, 249, 19), kBlue);
  EXPECT_EQ(ReadPixel(ctx, 249, 49), kRed);
  EXPECT_EQ(ReadPixel(ctx, 250, 0), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 0, 50), kBlack);

  // An offset of Width + 10 is an offset of 10, and a negative one wraps.
  struct Case {
    double offset;
    int firstGreen;
  } cases[] = {{10, 40}, {110, 40}, {-10, 60}, {200, 50}};
  for (const auto& c : cases) {
    RBGL::RBGLContext::Clear();
    pic->TileInto(g, 0, 60, 150, 20, {c.offset});
    EXPECT_EQ(ReadPixel(ctx, c.firstGreen - 1, 60), kRed) << c.offset;
    EXPECT_EQ(ReadPixel(ctx, c.firstGreen, 60), kGreen) << c.offset;
  }
  // Narrower than the first column: nothing outside the rectangle.
  RBGL::RBGLContext::Clear();
  pic->TileInto(g, 10, 0, 30, 10, {40, 0});
  EXPECT_EQ(ReadPixel(ctx, 39, 0), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 40, 0), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 9, 0), kBlack);
}

TEST_F(PictureDraw, ClippedTargetMovesTheOriginAndCutsTheRest) {
  auto pic = RBGLPicture::From(Halves(32, 16));
  auto clipped = g->Clip(40, 50, 20, 10);
  EXPECT_EQ(clipped->Width(), 20);
  EXPECT_TRUE(clipped->IsCurrent());
  EXPECT_FALSE(g->IsCurrent());
  // A new target draws in opaque black until told otherwise.
  clipped->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  pic->DrawInto(clipped, 0, 0);
  EXPECT_EQ(ReadPixel(ctx, 40, 50), kRed);
  EXPECT_EQ(ReadPixel(ctx, 59, 59), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 60, 50), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 40, 60), kBlack);
  // Drawing through the first target binds it again.
  pic->DrawInto(g, 0, 0);
  EXPECT_EQ(ReadPixel(ctx, 0, 0), kRed);
  EXPECT_TRUE(g->IsCurrent());
}

TEST_F(PictureDraw, CopiesDrawWithTheOriginalsTexture) {
  auto source = Halves(16, 16);
  auto first = RBGLPicture::From(source);
  first->DrawInto(g, 0, 0);
  auto second = RBGLPicture::From(source);
  second->DrawInto(g, 20, 0);
  EXPECT_EQ(first->TexturesByContext().size(), 1u);
  EXPECT_EQ(ReadPixel(ctx, 20, 0), kRed);
  EXPECT_EQ(ReadPixel(ctx, 35, 0), kGreen);
}

// An opaque picture drawn pixel for pixel is copied into the framebuffer
// rather than drawn as a quad: every pixel it reaches must be the picture's
// own, at the place the quad would have put it, and nothing outside the
// target's viewport and scissor box may change.
TEST_F(PictureDraw, OpaqueOneToOneDrawsShowThePicturesOwnPixels) {
  // A different colour at every pixel, in a size the texture pads.
  constexpr int kW = 37, kH = 23;
  auto source = fw::New<fw::Picture>(kW, kH, 32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) source->SetPixel(x, y, fw::Color::RGB(x * 6, y * 10, 255 - x * 3 - y * 2));
  auto pic = RBGLPicture::From(source);
  // Drawn so a few times it is drawn as a quad; again and again, it is
  // copied. Both must show the same.
  int draws = 0;
  // Asked for afresh each time, as a view asks for its backdrop.
  while (RBGL::RBGLPictureTestPeer::private_copies(*RBGLPicture::From(source)) == 0 && draws++ < 100)
    RBGLPicture::From(source)->DrawInto(g, 0, 0);
  EXPECT_GT(draws, 1);
  ASSERT_EQ(RBGL::RBGLPictureTestPeer::private_copies(*pic), 1u);
  const int W = static_cast<int>(ctx->Width()), H = static_cast<int>(ctx->Height());
  struct Case {
    const char* name;
    std::function<void()> draw;
    // Where the picture's pixel (0, 0) lands, and the rectangle it may reach.
    int atX, atY, left, top, right, bottom;
  };
  const Case cases[] = {
      {"whole", [&] { pic->DrawInto(g, 10, 20); }, 10, 20, 10, 20, 10 + kW, 20 + kH},
      {"part of it",
       [&] {
         pic->DrawInto(g, 50, 40, {fw::Variant(20), fw::Variant(10), fw::Variant(5), fw::Variant(3),
                                   fw::Variant(20), fw::Variant(10)});
       },
       45, 37, 50, 40, 70, 50},
      {"past the edges", [&] { pic->DrawInto(g, -7, H - 9); }, -7, H - 9, 0, H - 9, kW - 7, H},
      {"in a clipped target",
       [&] {
         auto clipped = g->Clip(100, 30, 20, 12);
         clipped->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
         pic->DrawInto(clipped, -5, -4);
       },
       95, 26, 100, 30, 120, 42},
      {"moved by the matrix",
       [&] {
         const RBGL::RBGLMatrixScope scope;
         glTranslatef(3, 4, 0);
         pic->DrawInto(g, 150, 60);
       },
       153, 64, 153, 64, 153 + kW, 64 + kH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->Bind();
    RBGL::RBGLContext::Clear();
    c.draw();
    ctx->Bind();
    glFinish();
    std::vector<uint8_t> px(static_cast<size_t>(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(H - 1 - y) * W + x) * 4];
        const RGBA got{p[0], p[1], p[2], p[3]};
        RGBA want = kBlack;
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
          const fw::Color s = source->Pixel(x - c.atX, y - c.atY);
          want = {s.Red(), s.Green(), s.Blue(), 255};
        }
        if (got != want && wrong++ < 3)
          ADD_FAILURE() << x << "," << y << " is " << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// White, clear (alpha 0) but for a blob in [x0, x1) x [y0, y1) whose
// colour and alpha change from pixel to pixel.
fw::Ref<fw::Picture> Blob(int width, int height, int x0, int y0, int x1, int y1) {
  auto p = rbgltest::SolidPicture(width, height, fw::Color::RGB(255, 255, 255));
  auto mask = rbgltest::SolidPicture(width, height, fw::Color::RGB(255, 255, 255));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      p->SetPixel(x, y, fw::Color::RGB(x * 9, 200 - y * 7, 90));
      const auto grey = static_cast<uint8_t>(((x + y) % 3) * 110);
      mask->SetPixel(x, y, fw::Color::RGB(grey, grey, grey));
    }
  }
  p->ApplyMask(mask);
  return p;
}

// A quad is cut down to the part of its picture that is not clear when the
// clear part would draw nothing. The same draw with the depth test on (the
// offscreen target has no depth buffer, so it changes nothing drawn) is
// never cut: it is the whole quad to compare with. The cut draw must show
// the same pixels, and with blending (where every fragment of the quad is
// written) write fewer fragments; where the clear texels would show, the
// quad stays whole. The same holds for clamping to the edge texels in place
// of the border, which the whole draw never does where it filters: the
// cut draw clamps to the edge where nearest sampling never reaches the
// border, or where the edge texels are clear and clear draws nothing.
TEST_F(PictureDraw, QuadsCutToThePartThatShowsLookTheSame) {
  auto middle = RBGLPicture::From(Blob(24, 20, 7, 5, 17, 14));
  // Its blob reaches the left edge: the border would show there.
  auto leftEdge = RBGLPicture::From(Blob(24, 20, 0, 5, 17, 14));
  // Across, the texture repeats, and the blob reaches its last column: a
  // filtered sample at the picture's left edge reaches over to it.
  RBGL::RBGLPictureOptions repeat = RBGLPicture::DefaultOptions();
  repeat.WrapX = static_cast<uint32_t>(RBGL::RBGLWrapMode::Repeat);
  auto edge = fw::New<RBGLPicture>(Blob(32, 32, 20, 6, 32, 26), GL_RGBA, repeat);
  auto at = [](double w, double h, double turn) {
    return std::vector<fw::Variant>{fw::Variant(w), fw::Variant(h), fw::Variant(turn)};
  };
  struct Case {
    const char* name;
    fw::Ref<RBGLPicture> picture;
    std::vector<fw::Variant> options;
    std::function<void(bool)> state;  // set (true) and put back (false)
    bool cut;
    GLint wrapS, wrapT;  // the texture's wrap modes after the cut draw
  };
  const auto plain = [](bool) {};
  const auto added = [](bool on) {
    glBlendFunc(on ? GL_ONE : GL_SRC_ALPHA, on ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  };
  constexpr GLint kEdge = GL_CLAMP_TO_EDGE, kBorder = GL_CLAMP;
  const Case cases[] = {
      {"as it is", middle, {}, plain, true, kEdge, kEdge},
      {"scaled and turned", middle, at(72, 60, 0.7), plain, true, kEdge, kEdge},
      {"part of it",
       middle,
       {fw::Variant(30), fw::Variant(24), fw::Variant(10), fw::Variant(2), fw::Variant(10), fw::Variant(8)},
       plain,
       true,
       kEdge,
       kEdge},
      {"unblended", middle, {}, [](bool on) { on ? glDisable(GL_BLEND) : glEnable(GL_BLEND); }, false, kEdge, kEdge},
      {"unblended, clear texels dropped by the alpha test", middle, at(48, 40, 0.3),
       [](bool on) {
         on ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
         on ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
         glAlphaFunc(GL_GREATER, 0.0f);
       },
       false /* the test drops the same fragments either way */, kEdge, kEdge},
      {"added", middle, {}, added, false, kEdge, kEdge},
      {"added, scaled and turned", middle, at(72, 60, 0.7), added, false, kBorder, kBorder},
      {"reaching the left edge, scaled and turned", leftEdge, at(72, 60, 0.7), plain, true, kBorder, kBorder},
      {"repeating", edge, at(64, 64, 0), plain, true, GL_REPEAT, kBorder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool whole) {
      return rbgltest::DrawCounted(ctx, [&] {
        c.state(true);
        if (whole) glEnable(GL_DEPTH_TEST);
        g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 230));
        c.picture->DrawInto(g, 90, 30, c.options);
        glDisable(GL_DEPTH_TEST);
        c.state(false);
      });
    };
    const rbgltest::Drawn cut = draw(false);
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, c.wrapS);
    EXPECT_EQ(wrapT, c.wrapT);
    const rbgltest::Drawn whole = draw(true);
    EXPECT_EQ(rbgltest::Differing(cut, whole, 2), 0);
    EXPECT_GT(cut.fragments, 0u);
    if (c.cut)
      EXPECT_LT(cut.fragments, whole.fragments);
    else
      EXPECT_EQ(cut.fragments, whole.fragments);
  }
}

// Copies of a picture share its texture, and the target does not bind it
// again from one to the next: each must still sample it as it is drawn, not
// as the other last left it.
TEST_F(PictureDraw, CopiesDrawnInTurnSampleAsTheyAreDrawn) {
  auto source = Halves(4, 4);
  auto original = RBGLPicture::From(source);
  auto copy = RBGLPicture::From(source);
  ASSERT_NE(original.get(), copy.get());
  ASSERT_EQ(original->Compare(copy), 0);
  const std::vector<fw::Variant> enlarged{fw::Variant(64), fw::Variant(64)};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RBGL::RBGLContext::Clear();
    // Pixel for pixel: nearest sampling, red then green.
    original->DrawInto(g, 0, 0, {});
    EXPECT_EQ(ReadPixel(ctx, 1, 1), kRed);
    EXPECT_EQ(ReadPixel(ctx, 2, 1), kGreen);
    // Enlarged sixteen times: filtered, so red turns to green across the
    // middle over a band of pixels.
    copy->DrawInto(g, 100, 0, enlarged);
    const RGBA middle = ReadPixel(ctx, 100 + 32, 20);
    EXPECT_GT(middle[0], 60) << "nearest sampling left by the other copy";
    EXPECT_GT(middle[1], 60) << "nearest sampling left by the other copy";
  }
}

}  // namespace
