// Sprites drawn into an offscreen context, checked on its pixels.

#include "../rbgl/GLTestSupport.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace RBGLSprites;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

// Draws sprites into a 64 x 64 offscreen context and judges them by the pixels read back, the
// OpenGL matrix stack depth, or the state left on the graphics object. The fixture attaches one
// red and blue sprite to a view, and its Draw helper clears the context before putting the
// sprite's origin at pixel (20, 20). Each test changes the sprite, draws, then compares pixels
// within a small tolerance, since blending and rounding may shift a channel slightly. Paint hooks
// and collision marks are checked through the same drawing path.
const RGBA kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// 8 x 8: the left half red, the right half blue.
fw::Ref<fw::Picture> RedBlue() {
  // Unequal halves make a mirror or a turn visible; a picture of one colour would only show where
  // its edges fall.
  auto p = rbgltest::SolidPicture(8, 8, fw::Color::RGB(255, 0, 0));
  p->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 255));
  p->Graphics()->FillRectangle(4, 0, 4, 8);
  return p;
}

// Compares red, green and blue only, so alpha never decides a match. A channel that differs by
// exactly the tolerance still passes.
bool Near(const RGBA& got, const RGBA& want, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[static_cast<size_t>(i)] - want[static_cast<size_t>(i)]) > tolerance) return false;
  return true;
}

class SpriteDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = rbgltest::ClearedOffscreen(64, 64);
    g = ctx->Graphics();
    // The sprite must belong to a view before it is drawn: DrawInto paints nothing for a detached
    // one.
    view->Attach(sprite);
    sprite->SetImage(RedBlue());
  }
  void Draw() {
    // Bind comes first because Clear is called on the class, not on ctx, and so needs the right
    // context to be current.
    ctx->Bind();
    RBGL::RBGLContext::Clear();
    // The arguments alone place the origin; the collision test below sets the sprite's X and Y to
    // 20 and still finds it here, not at 40.
    sprite->DrawInto(g, 20, 20);
  }
  fw::Ref<RBGL::RBGLContext> ctx;
  fw::Ref<RBGL::RBGLGraphics> g;
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(64, 64);
  fw::Ref<RBGLSprite> sprite = fw::New<RBGLSprite>();
};

TEST_F(SpriteDraw, PlacementOnPixels) {
  const double pi = std::acos(-1.0);
  struct Probe {
    int x, y;
    RGBA colour;
  };
  // Untouched, the picture spans x 20 to 27, red up to 23. Flipping mirrors it about the origin,
  // not its middle, so it spans 12 to 19 with red at 16 to 19. Doubling the scale moves the colour
  // border from 24 to 28. A quarter turn takes (x, y) to (-y, x): the picture spans x 12 to 19,
  // with red at y 20 to 23 and blue below.
  struct Case {
    const char* name;
    std::function<void(RBGLSprite&)> set;
    std::vector<Probe> probes;
  } cases[] = {
      {"plain", [](RBGLSprite&) {}, {{21, 24, kRed}, {26, 24, kBlue}, {18, 24, kBlack}, {29, 24, kBlack}}},
      {"offset", [](RBGLSprite& s) { s.SetOffsetX(-4), s.SetOffsetY(-4); }, {{17, 20, kRed}, {22, 20, kBlue}}},
      {"flipped", [](RBGLSprite& s) { s.SetFlipX(true); }, {{18, 24, kRed}, {13, 24, kBlue}, {22, 24, kBlack}}},
      {"scaled", [](RBGLSprite& s) { s.ScaleX = 2, s.ScaleY = 2; }, {{22, 30, kRed}, {34, 30, kBlue}}},
      {"rotated", [pi](RBGLSprite& s) { s.Orientation = pi / 2; }, {{16, 22, kRed}, {16, 26, kBlue}, {22, 22, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One sprite serves all cases, so each starts from neutral placement. The scaled case follows
    // the flipped one and expects pixels right of x = 20, so it relies on the mirroring being gone
    // too.
    sprite->SetOffsetX(0), sprite->SetOffsetY(0);
    sprite->ScaleX = 1, sprite->ScaleY = 1, sprite->Orientation = 0;
    c.set(*sprite);
    Draw();
    for (const Probe& p : c.probes) {
      const RGBA got = ReadPixel(ctx, p.x, p.y);
      EXPECT_TRUE(Near(got, p.colour)) << p.x << "," << p.y << " is " << got[0] << " " << got[1] << " " << got[2];
    }
  }
}

// A sprite that only shows its picture is placed on the CPU (so that a run
// of them is one draw); one that paints in its own frame goes through GL's
// matrix. Both must put the same pixels on the screen, turned, scaled,
// flipped and offset alike.
TEST_F(SpriteDraw, PlacedOnTheCpuAsThroughTheMatrix) {
  auto frame = [&] {
    Draw();
    glFinish();
    std::vector<uint8_t> px(64 * 64 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL returns the bottom row first. Both frames are read the same way, so they can be
    // compared without turning them over.
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  const std::function<void(RBGLSprite&)> looks[] = {
      [](RBGLSprite&) {},
      [](RBGLSprite& s) { s.Orientation = 0.52; },
      [](RBGLSprite& s) { s.Orientation = -2.1, s.ScaleX = 1.7, s.ScaleY = 0.8; },
      [](RBGLSprite& s) { s.SetFlipX(true), s.SetOffsetX(-3), s.SetOffsetY(2), s.Orientation = 1.0; },
      [](RBGLSprite& s) { s.ScaleX = 0.4, s.ScaleY = 0.4, s.Opacity = 0.6; },
  };
  int look = 0;
  for (const auto& set : looks) {
    SCOPED_TRACE(look++);
    sprite->SetOffsetX(0), sprite->SetOffsetY(0);
    sprite->ScaleX = 1, sprite->ScaleY = 1, sprite->Orientation = 0, sprite->Opacity = 1;
    set(*sprite);
    sprite->PaintUnder.Clear();
    const std::vector<uint8_t> placed = frame();
    // The handler paints nothing; its mere presence sends the sprite through the matrix, so any
    // difference comes from placement alone.
    sprite->PaintUnder = [](const fw::Ref<RBGL::RBGLGraphics>&) {};
    const std::vector<uint8_t> matrix = frame();
    sprite->PaintUnder.Clear();
    int differ = 0, lit = 0;
    for (std::size_t k = 0; k < placed.size(); k += 4) {
      // Counting lit pixels keeps two black frames from passing as equal.
      lit += placed[k] + placed[k + 1] + placed[k + 2] > 0;
      // Counts colour channels, not pixels, that are more than 2 apart.
      for (std::size_t c = 0; c < 3; ++c) differ += std::abs(placed[k + c] - matrix[k + c]) > 2;
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(SpriteDraw, TintAndOpacity) {
  sprite->SetImage(rbgltest::SolidPicture(8, 8, fw::Color::RGB(255, 255, 255)));
  sprite->SetTint(RBGL::RBGLColor(0, 255, 0, 255));
  Draw();
  EXPECT_TRUE(Near(ReadPixel(ctx, 24, 24), RGBA{0, 255, 0, 255}));
  EXPECT_EQ(g->ForeColor(), RBGL::RBGLColor(0, 255, 0, 255));  // left as set

  // A white tint leaves the picture's own white, so the next reading shows opacity alone: half of
  // 255 over black is about 128.
  sprite->SetTint(RBGL::RBGLColor(255, 255, 255, 255));
  sprite->Opacity = 0.5;
  Draw();
  EXPECT_TRUE(Near(ReadPixel(ctx, 24, 24), RGBA{128, 128, 128, 255}, 4));
  EXPECT_EQ(g->Opacity(), 0.5);
}

TEST_F(SpriteDraw, HooksRunInTheSpritesFrame) {
  // With no picture, the hooks must still run, and every lit pixel comes from them.
  sprite->SetImage(nullptr);
  std::vector<std::string> order;
  sprite->PaintUnder = [&](const fw::Ref<RBGL::RBGLGraphics>& sg) {
    order.push_back("under");
    sg->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
    sg->FillRect(0, 0, 2, 2);  // at the sprite's origin, scaled with it
  };
  sprite->PaintOver = [&](const fw::Ref<RBGL::RBGLGraphics>&) { order.push_back("over"); };
  sprite->ScaleX = 3, sprite->ScaleY = 3;
  Draw();
  EXPECT_EQ(order, (std::vector<std::string>{"under", "over"}));
  // The 2 x 2 rectangle tripled covers 20 to 25 on both axes, so 25 is its last lit pixel and 27
  // lies outside. Unscaled, it would end at 21.
  EXPECT_TRUE(Near(ReadPixel(ctx, 25, 25), kWhite));
  EXPECT_TRUE(Near(ReadPixel(ctx, 27, 27), kBlack));

  // Without a view nothing is drawn and nothing raised.
  order.clear();
  view->Remove(sprite);
  Draw();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(Near(ReadPixel(ctx, 21, 21), kBlack));
}

TEST_F(SpriteDraw, ThrowingHandlerLeavesTheMatrixStackBalanced) {
  ctx->Bind();
  // The depth query reads whichever context is current, so binding precedes both the first reading
  // and the draw.
  g->Bind();
  GLint before = 0, after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before);
  sprite->PaintOver = [](const fw::Ref<RBGL::RBGLGraphics>&) { throw fw::RuntimeException("paint failed"); };
  EXPECT_THROW(sprite->DrawInto(g, 20, 20), fw::RuntimeException);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  EXPECT_EQ(after, before);
  // Later drawing stands where it should, not in the sprite's frame.
  sprite->PaintOver.Clear();
  // Drawing a sprite leaves its colour and opacity on the graphics object, so both are set again
  // before the plain rectangle.
  g->SetOpacity(1);
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  g->FillRect(0, 0, 2, 2);
  // If the sprite's translation were still in force, the rectangle would land near (20, 20) and
  // this pixel would stay black.
  EXPECT_TRUE(Near(ReadPixel(ctx, 1, 1), kWhite));
}

TEST_F(SpriteDraw, DebugShapeMarksCollisionsUntilDrawn) {
  view->DebugCollisions = true;
  sprite->SetGroup(1);
  auto other = fw::New<RBGLSprite>();
  other->SetImage(RedBlue());
  other->SetGroup(2);
  view->Attach(other);
  // The 8-pixel squares span x 20 to 28 and 24 to 32, so they overlap by 4. A positive test marks
  // both sprites, not just the one asked.
  sprite->X = 20, sprite->Y = 20, other->X = 24, other->Y = 20;
  ASSERT_TRUE(sprite->CollidingWith(other));
  EXPECT_TRUE(RBGLSprites::RBGLSpriteTestPeer::private_is_colliding(*sprite));
  EXPECT_TRUE(RBGLSprites::RBGLSpriteTestPeer::private_is_colliding(*other));
  sprite->SetImage(nullptr);  // leave only the shape... which goes with the image
  EXPECT_TRUE(RBGLSprites::RBGLSpriteTestPeer::private_collider(*sprite).IsNil());
  sprite->SetImage(RedBlue());
  ASSERT_TRUE(sprite->CollidingWith(other));
  // The shape is drawn opaque white over the picture while marked.
  sprite->Opacity = 1;
  Draw();
  // Drawing uses up the mark, so the highlight lasts for one draw after a hit and the second Draw
  // shows the faint shape.
  EXPECT_FALSE(RBGLSprites::RBGLSpriteTestPeer::private_is_colliding(*sprite));
  EXPECT_TRUE(Near(ReadPixel(ctx, 22, 22), kWhite, 6));
  Draw();
  const RGBA faint = ReadPixel(ctx, 22, 22);  // white at 102 of 255 over red
  // Green tells the two apart: the red picture has none, so white at 102 of 255 gives about 102,
  // while the marked shape gives about 255. Red would be 255 either way.
  EXPECT_GT(faint[1], 80);
  EXPECT_LT(faint[1], 120);
}

}  // namespace
