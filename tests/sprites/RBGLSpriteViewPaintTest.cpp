// A sprite view's painting: backdrop, Paint, the tile grid, sprites, overlay.

#include "../rbgl/GLTestSupport.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace RBGLSprites;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

bool Near(const RGBA& got, const RGBA& want, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[static_cast<size_t>(i)] - want[static_cast<size_t>(i)]) > tolerance) return false;
  return true;
}

const RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

class ViewPaint : public ::testing::Test {
 protected:
  void SetUp() override { ctx = rbgltest::ClearedOffscreen(64, 64); }
  void Paint(const fw::Ref<RBGLSpriteView>& view) {
    ctx->Bind();
    RBGL::RBGLContext::Clear();
    view->DrawInto(ctx->Graphics(), 0, 0);
  }
  fw::Ref<RBGL::RBGLContext> ctx;
};

TEST_F(ViewPaint, BackdropStretchedOrTiledWithTheScrollAsPhase) {
  // 8 x 8: left half red, right half blue, bottom half of the right green.
  auto backdrop = rbgltest::SolidPicture(8, 8, fw::Color::RGB(255, 0, 0));
  backdrop->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 255));
  backdrop->Graphics()->FillRectangle(4, 0, 4, 8);
  auto view = fw::New<RBGLSpriteView>(64, 64);
  view->SetBackdrop(backdrop);

  view->SetStretchBackdrop(true);
  Paint(view);
  EXPECT_TRUE(Near(ReadPixel(ctx, 10, 30), kRed));
  EXPECT_TRUE(Near(ReadPixel(ctx, 54, 30), kBlue));

  view->SetStretchBackdrop(false);
  Paint(view);
  EXPECT_TRUE(Near(ReadPixel(ctx, 1, 1), kRed));
  EXPECT_TRUE(Near(ReadPixel(ctx, 5, 1), kBlue));
  EXPECT_TRUE(Near(ReadPixel(ctx, 9, 1), kRed));
  EXPECT_TRUE(Near(ReadPixel(ctx, 61, 60), kBlue));

  view->ScrollX = 4;  // the picture's column 4 at the view's left edge
  Paint(view);
  EXPECT_TRUE(Near(ReadPixel(ctx, 1, 1), kBlue));
  EXPECT_TRUE(Near(ReadPixel(ctx, 5, 1), kRed));
}

TEST_F(ViewPaint, StepsInOrderAndSpritesByPriority) {
  auto view = fw::New<RBGLSpriteView>(64, 64);
  view->TileWidth = 0;
  std::vector<std::string> order;
  view->Paint = [&](const fw::Ref<RBGL::RBGLGraphics>&) { order.push_back("paint"); };
  view->PaintOverlay = [&](const fw::Ref<RBGL::RBGLGraphics>& g) {
    order.push_back("overlay");
    g->SetOpacity(1);
    g->SetForeColor(RBGL::RBGLColor(0, 255, 0, 255));
    g->FillRect(0, 0, 4, 4);
  };
  auto low = fw::New<RBGLSprite>(), high = fw::New<RBGLSprite>(), gone = fw::New<RBGLSprite>();
  low->SetImage(rbgltest::SolidPicture(16, 16, fw::Color::RGB(255, 0, 0)));
  high->SetImage(rbgltest::SolidPicture(16, 16, fw::Color::RGB(0, 0, 255)));
  gone->SetImage(rbgltest::SolidPicture(16, 16, fw::Color::RGB(255, 255, 255)));
  low->PaintUnder = [&](const fw::Ref<RBGL::RBGLGraphics>&) { order.push_back("low"); };
  high->PaintUnder = [&](const fw::Ref<RBGL::RBGLGraphics>&) { order.push_back("high"); };
  high->Priority = 2;
  view->Attach(high);
  view->Attach(low);
  view->Attach(gone);
  view->Update(0);  // the re-sort puts them in priority order
  view->Remove(gone);  // still listed until the next step: not drawn
  view->ScrollX = 10;
  high->X = 18, low->X = 10;
  Paint(view);
  EXPECT_EQ(order, (std::vector<std::string>{"paint", "low", "high", "overlay"}));
  EXPECT_TRUE(Near(ReadPixel(ctx, 2, 2), kGreen));   // the overlay on top
  EXPECT_TRUE(Near(ReadPixel(ctx, 5, 8), kRed));     // screen x 0 ... 16
  EXPECT_TRUE(Near(ReadPixel(ctx, 12, 8), kBlue));   // the higher one over it
  EXPECT_FALSE(Near(ReadPixel(ctx, 30, 8), kWhite));
}

// A crowd of sprites, turned, half clear, in mixed priorities and some
// scaled over the whole view, drawn as one: every sprite is drawn once, in
// order, and the frame is the frame of the sprites drawn one after the
// other by hand.
TEST_F(ViewPaint, ACrowdDrawsAsItsSpritesOneByOne) {
  struct Counted : RBGLSprite {
    void DrawInto(const fw::Ref<RBGL::RBGLGraphics>& g, double x, double y) override {
      ++draws;
      RBGLSprite::DrawInto(g, x, y);
    }
    int draws = 0;
  };
  auto view = fw::New<RBGLSpriteView>(64, 64);
  std::vector<fw::Ref<Counted>> crowd;
  for (int i = 0; i < 150; ++i) {
    auto s = fw::New<Counted>();
    s->SetImage(rbgltest::SolidPicture(10, 6, fw::Color::RGB(static_cast<uint8_t>(40 + i), 200, static_cast<uint8_t>(250 - i))));
    s->X = 8 + (i * 7) % 48;
    s->Y = 8 + (i * 11) % 48;
    s->Orientation = 0.1 * i;
    s->Opacity = 0.5;
    s->Priority = (i * 37) % 5;
    if (i % 30 == 29) s->SetScale(60);
    view->Attach(s);
    crowd.push_back(s);
  }
  view->Update(0);
  std::vector<fw::Ref<Counted>> inOrder = crowd;
  std::stable_sort(inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) { return a->Priority < b->Priority; });
  const rbgltest::Drawn painted = rbgltest::DrawCounted(ctx, [&] { view->DrawInto(ctx->Graphics(), 0, 0); });
  for (const auto& s : crowd) EXPECT_EQ(s->draws, 1);
  const rbgltest::Drawn byHand = rbgltest::DrawCounted(ctx, [&] {
    const fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
    for (const auto& s : inOrder) s->DrawInto(g, s->ScreenX(), s->ScreenY());
  });
  EXPECT_EQ(rbgltest::Differing(painted, byHand, 0), 0);
}

TEST_F(ViewPaint, TileGridAroundTheView) {
  struct Case {
    double scrollX;
    int64_t firstColumn;  // of the cell at j = -1
    int64_t secondColumn;
  } cases[] = {{0, -1, 0}, {100, 0, 1}, {-10, -1, 0}, {-100, -2, -1}};
  auto view = fw::New<RBGLSpriteView>(128, 64);
  std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> cells;  // column, row, width, height
  view->PaintTile = [&](const fw::Ref<RBGL::RBGLGraphics>& g, int64_t column, int64_t row) {
    cells.emplace_back(column, row, g->Width(), g->Height());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrollX);
    cells.clear();
    view->ScrollX = c.scrollX;
    Paint(view);
    // (128 / 64 + 3) columns by (64 / 64 + 3) rows, rows outer.
    ASSERT_EQ(cells.size(), 20u);
    EXPECT_EQ(std::get<0>(cells[0]), c.firstColumn);
    EXPECT_EQ(std::get<1>(cells[0]), -1);
    EXPECT_EQ(std::get<0>(cells[1]), c.secondColumn);
    EXPECT_EQ(std::get<1>(cells[5]), 0);
    EXPECT_EQ(std::get<0>(cells[19]), c.firstColumn + 4);
    EXPECT_EQ(std::get<1>(cells[19]), 2);
  }
  view->TileHeight = 0;
  cells.clear();
  Paint(view);
  EXPECT_TRUE(cells.empty());
}

TEST_F(ViewPaint, TileCellsStandAtTheScrollOffset) {
  // Each cell is filled in a red that names its column; the border between
  // two columns then shows where the grid was placed.
  struct Case {
    double scrollX;
    int border;  // the first view pixel of the right-hand column
    int64_t leftColumn;
  } cases[] = {{30, 34, 0}, {100, 28, 1}, {-10, 10, -1}, {-100, 36, -2}};
  auto view = fw::New<RBGLSpriteView>(64, 64);
  view->PaintTile = [](const fw::Ref<RBGL::RBGLGraphics>& g, int64_t column, int64_t) {
    g->SetOpacity(1);
    g->SetForeColor(RBGL::RBGLColor((column + 3) * 40, 0, 0, 255));
    g->FillRect(0, 0, 64, 64);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrollX);
    view->ScrollX = c.scrollX;
    Paint(view);
    const auto red = [](int64_t column) { return static_cast<int>((column + 3) * 40); };
    EXPECT_NEAR(ReadPixel(ctx, c.border - 1, 10)[0], red(c.leftColumn), 2);
    EXPECT_NEAR(ReadPixel(ctx, c.border, 10)[0], red(c.leftColumn + 1), 2);
  }
}

}  // namespace
