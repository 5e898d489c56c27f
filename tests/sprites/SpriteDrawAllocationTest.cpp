// Drawing sprites every frame must not reach for the heap: a full wave is
// hundreds of draws a frame. Counts calls of operator new on the drawing
// thread while sprites are drawn.

#include "../rbgl/GLTestSupport.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include "tests/common/CountingAllocator.h"
#include "tests/rbgl/RBGLTestPeers.h"

#include <gtest/gtest.h>

namespace {

using namespace RBGLSprites;

TEST(SpriteDrawAllocation, TintedTurnedAndFadedSpritesDrawWithoutAllocating) {
  auto ctx = rbgltest::ClearedOffscreen(64, 64);
  auto g = ctx->Graphics();
  auto view = fw::New<RBGLSpriteView>(64, 64);
  auto picture = rbgltest::SolidPicture(8, 8, fw::Color::RGB(200, 30, 30));
  std::vector<fw::Ref<RBGLSprite>> sprites;
  for (int i = 0; i < 8; ++i) {
    auto s = view->NewSprite(picture, 4 * i, 3 * i);
    s->Orientation = 0.3 * i;
    s->Opacity = 0.5 + 0.05 * i;
    s->SetTint(RBGL::RBGLColor(255, 128, 64, 255));
    s->SetCentered(i % 2 == 0);
    sprites.push_back(s);
  }
  // The first frames upload textures and fill caches, and the renderer
  // builds its shaders for the ways the texture samples, in turn: the first
  // sprite is drawn pixel for pixel, the others filtered.
  for (int frame = 0; frame < 3; ++frame)
    for (const auto& s : sprites) s->DrawInto(g, s->ScreenX(), s->ScreenY());
  // Counted on this thread, where the sprites draw: the process's other
  // threads (the window system's event reader) may allocate at any time.
  const long long before = veltanetest::NewCallsOnThisThread();
  const long long beforeAll = veltanetest::NewCalls();
  for (int frame = 0; frame < 12; ++frame)
    for (const auto& s : sprites) s->DrawInto(g, s->ScreenX(), s->ScreenY());
  EXPECT_EQ(veltanetest::NewCallsOnThisThread() - before, 0)
      << "allocations by the whole process meanwhile: " << veltanetest::NewCalls() - beforeAll;
}

TEST(SpriteDrawAllocation, TypedOptionsReadAsTheOptionList) {
  // The list is read once into the typed options; each form lands where the
  // positional names put it.
  struct Case {
    const char* name;
    std::vector<fw::Variant> list;
    RBGL::private_draw_options want;
  };
  auto with = [](auto set) {
    RBGL::private_draw_options o;
    set(o);
    return o;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"blend", {true}, with([](auto& o) { o.blend = true; })},
      {"orientation", {1.5, false}, with([](auto& o) { o.orientation = 1.5; })},
      {"destination", {20, 10, true}, with([](auto& o) { o.dest_width = 20, o.dest_height = 10, o.blend = true; })},
      {"source", {20, 10, 1, 2, 3, 4, false},
       with([](auto& o) {
         o.dest_width = 20, o.dest_height = 10, o.source_x = 1, o.source_y = 2, o.source_width = 3,
         o.source_height = 4;
       })},
      {"by name", {"SourceWidth", 5, "Orientation", 0.25},
       with([](auto& o) { o.source_width = 5, o.orientation = 0.25; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RBGL::private_draw_options got = RBGL::RBGLGraphicsTestPeer::private_read_picture_options(c.list);
    EXPECT_EQ(got.dest_width, c.want.dest_width);
    EXPECT_EQ(got.dest_height, c.want.dest_height);
    EXPECT_EQ(got.source_x, c.want.source_x);
    EXPECT_EQ(got.source_y, c.want.source_y);
    EXPECT_EQ(got.source_width, c.want.source_width);
    EXPECT_EQ(got.source_height, c.want.source_height);
    EXPECT_EQ(got.orientation, c.want.orientation);
    EXPECT_EQ(got.blend, c.want.blend);
  }
}

}  // namespace
