// Shapes of the drawing target: the exact vertices GL is given (feedback
// mode) where the recipe is exact, and the pixels they cover.

#include "GLFeedback.h"
#include "GLTestSupport.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using RBGL::RBGLColor;
using RBGL::RBGLGraphics;
using rbgltest::DistinctVertices;
using rbgltest::Feedback;
using rbgltest::FeedbackPrimitive;
using rbgltest::FeedbackVertex;
using rbgltest::ReadPixel;
using rbgltest::RGBA;

const RGBA kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};
constexpr int kSide = 512;

using Points = std::vector<std::pair<double, double>>;

// Rounds to three decimals and sorts, so float noise and the order GL reports the vertices in
// cannot fail a comparison: 9.50002 becomes 9.5.
Points Sorted(const std::vector<FeedbackVertex>& vertices) {
  Points out;
  for (const auto& v : vertices) out.emplace_back(std::round(v.x * 1000) / 1000, std::round(v.y * 1000) / 1000);
  std::sort(out.begin(), out.end());
  return out;
}

// Expected points are sorted but not rounded, so they must be written with at most three decimals
// to compare equal.
Points Sorted(Points p) {
  std::sort(p.begin(), p.end());
  return p;
}

bool Contains(const std::vector<FeedbackVertex>& vertices, double x, double y) {
  return std::any_of(vertices.begin(), vertices.end(),
                     [&](const FeedbackVertex& v) { return std::abs(v.x - x) < 1e-3 && std::abs(v.y - y) < 1e-3; });
}

int CountOf(const std::vector<FeedbackPrimitive>& primitives, FeedbackPrimitive::Kind kind) {
  return static_cast<int>(std::count_if(primitives.begin(), primitives.end(),
                                        [kind](const FeedbackPrimitive& p) { return p.kind == kind; }));
}

// Each test starts with a freshly cleared 512 x 512 context and a red target. Pixels can be read
// back through ctx, and g is the target under test.
class Shapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = rbgltest::ClearedOffscreen(kSide, kSide);
    g = ctx->Graphics();
    g->SetForeColor(RBGLColor(255, 0, 0, 255));
  }
  // Binds g before recording starts, so the draw callback runs with the target already current.
  // Code that calls Feedback directly has to bind first itself.
  std::vector<FeedbackPrimitive> Record(const std::function<void()>& draw) {
    g->Bind();
    return Feedback(kSide, draw);
  }
  fw::Ref<RBGL::RBGLContext> ctx;
  fw::Ref<RBGLGraphics> g;
};

// A 1 x 1 pen yields a single GL line with both ends moved by minus half a pixel. A larger pen
// yields the outline of the pen rectangle swept from one end to the other.
TEST_F(Shapes, LinesFollowThePen) {
  auto thin = Record([&] { g->DrawLine(10, 20, 50, 70); });
  ASSERT_EQ(thin.size(), 1u);
  EXPECT_EQ(thin[0].kind, FeedbackPrimitive::Line);
  EXPECT_EQ(Sorted(thin[0].vertices), Sorted(Points{{9.5, 19.5}, {49.5, 69.5}}));

  g->SetPenWidth(2);
  g->SetPenHeight(3);
  // With a 2 x 3 pen the start box is 10..12 by 20..23 and the end box 50..52 by 70..73. The six
  // points are the hull of both, so (12, 23) and (50, 70) drop out. For fractional input the near
  // edges keep their fraction while the far ones are cut to whole numbers: 10.5 + 2 gives 12, and
  // 70.5 + 3 gives 73.
  struct Case {
    double x1, y1, x2, y2;
    Points expected;
  } cases[] = {
      {10, 20, 50, 70, {{10, 20}, {12, 20}, {52, 70}, {52, 73}, {50, 73}, {10, 23}}},
      {10.5, 20.25, 50.75, 70.5, {{10.5, 20.25}, {12, 20.25}, {52, 70.5}, {52, 73}, {50.75, 73}, {10.5, 23}}},
      {50, 20, 10, 70, {{50, 20}, {52, 20}, {52, 23}, {12, 73}, {10, 73}, {10, 70}}},
      {10, 20, 50, 20, {{10, 20}, {52, 20}, {52, 23}, {10, 23}}},  // horizontal: one pen-high box
      {30, 30, 30, 30, {{30, 30}, {32, 30}, {32, 33}, {30, 33}}},  // a point: one pen rectangle
  };
  for (const Case& c : cases) {
    auto wide = Record([&] { g->DrawLine(c.x1, c.y1, c.x2, c.y2); });
    EXPECT_EQ(CountOf(wide, FeedbackPrimitive::Line), 0);
    EXPECT_EQ(Sorted(DistinctVertices(wide)), Sorted(c.expected)) << c.x1 << "," << c.y1;
  }

  // The tiny excess is gone when the width is read back, so the pen counts as 1 x 1 again and the
  // plain line returns.
  g->SetPenWidth(1.00000001);
  g->SetPenHeight(1);
  EXPECT_EQ(g->PenWidth(), 1.0);
  auto again = Record([&] { g->DrawLine(10, 20, 50, 70); });
  EXPECT_EQ(CountOf(again, FeedbackPrimitive::Line), 1);
}

TEST_F(Shapes, OvalsUseAQuarterOfTheCircumferenceAsSegments) {
  auto fill = Record([&] { g->FillOval(10, 20, 30, 20); });
  const auto fillPoints = DistinctVertices(fill);
  EXPECT_EQ(fillPoints.size(), 39u);
  // The middle of the box is 10 + 30 / 2 = 25, and its lower edge is 20 + 20 = 40, as y grows
  // downwards.
  EXPECT_TRUE(Contains(fillPoints, 25, 40));  // the bottom-most point comes first

  auto loop = Record([&] { g->DrawOval(10, 20, 30, 20); });
  EXPECT_EQ(CountOf(loop, FeedbackPrimitive::Line), 40);  // 40 loop points, the last on the first
  // The outline's lowest point lies half a pixel inside the box, at 39.5 where the fill reaches
  // 40.
  EXPECT_TRUE(Contains(DistinctVertices(loop), 25, 39.5));

  g->SetPenWidth(2);
  auto ring = Record([&] { g->DrawOval(10, 20, 30, 20); });
  // 40 outer and inner pairs: a strip of 39 quads, two triangles each.
  EXPECT_EQ(CountOf(ring, FeedbackPrimitive::Polygon), 78);

  // The segment count shrinks with the oval: 16 distinct points here against 39 for the 30 x 20
  // one.
  auto small = Record([&] { g->FillOval(0, 0, 11, 10); });
  EXPECT_EQ(DistinctVertices(small).size(), 16u);
}

TEST_F(Shapes, RoundRectanglesTraceTheirCornersClockwise) {
  g->SetPenWidth(2);
  g->SetPenHeight(3);
  auto frame = Record([&] { g->DrawRoundRect(10, 20, 100, 60, 16, 12); });
  // k = 31: 4 x 32 outer and inner pairs plus the closing pair make 258
  // vertices, a strip of 128 quads.
  EXPECT_EQ(CountOf(frame, FeedbackPrimitive::Polygon), 256);
  const auto framePoints = DistinctVertices(frame);
  // The corner size is a full width and height, so the radii are 8 and 6: the left side starts at
  // y = 20 + 6. The inner edge lies one pen width further in, at x = 12.
  EXPECT_TRUE(Contains(framePoints, 10, 26));
  EXPECT_TRUE(Contains(framePoints, 12, 26));
  EXPECT_TRUE(Contains(framePoints, 18, 20));    // top of the top-left arc
  // The arc starts at the right edge, 10 + 100, one radius above the bottom: 80 - 6 = 74.
  EXPECT_TRUE(Contains(framePoints, 110, 74));   // right end of the bottom-right arc

  auto fill = Record([&] { g->FillRoundRect(10, 20, 100, 60, 16, 12); });
  // A filled polygon of n points comes back as n - 2 triangles, hence 126.
  EXPECT_EQ(CountOf(fill, FeedbackPrimitive::Polygon), 126);  // 128 points

  // The corners asked for are larger than the box itself. The fill is still one polygon, with 8
  // points for each corner: 32 points, 30 triangles.
  auto overlapping = Record([&] { g->FillRoundRect(10, 20, 30, 10, 40, 40); });
  EXPECT_EQ(CountOf(overlapping, FeedbackPrimitive::Polygon), 4 * 8 - 2);  // k = 7
}

TEST_F(Shapes, PolygonsReadTheirPointsFromTheStartIndex) {
  const std::vector<double> seven = {99, 10, 10, 60, 10, 35, 50};
  // With false, reading starts at index 1, so the leading 99 is skipped and the pairs are (10,
  // 10), (60, 10) and (35, 50).
  auto triangle = Record([&] { g->FillPolygon(seven, false); });
  EXPECT_EQ(Sorted(DistinctVertices(triangle)), Sorted(Points{{10, 10}, {60, 10}, {35, 50}}));

  std::vector<FeedbackPrimitive> partial;
  g->Bind();
  // With true, reading starts at index 0, and after three pairs the last 50 has no partner. The
  // exception is caught inside the callback, so Feedback can finish and return the vertices sent
  // before the throw.
  partial = Feedback(kSide, [&] { EXPECT_THROW(g->FillPolygon(seven, true), fw::OutOfBoundsException); });
  EXPECT_EQ(Sorted(DistinctVertices(partial)), Sorted(Points{{99, 10}, {10, 60}, {10, 35}}));

  const std::vector<int64_t> ints = {10, 10, 60, 10, 35, 50};
  auto outline = Record([&] { g->DrawPolygon(ints, true); });
  EXPECT_EQ(CountOf(outline, FeedbackPrimitive::Line), 3);
  EXPECT_TRUE(Contains(DistinctVertices(outline), 10, 10));  // integer points are not shifted
  const std::vector<float> floats = {10, 10, 60, 10, 35, 50};
  // The same numbers as floats do get the half-pixel shift: 10 becomes 9.5.
  auto shifted = Record([&] { g->DrawPolygon(floats, true); });
  EXPECT_TRUE(Contains(DistinctVertices(shifted), 9.5, 9.5));

  g->SetPenWidth(2);
  g->SetPenHeight(3);
  const std::vector<double> fractional = {10.5, 20.25, 50.75, 20.5, 30.9, 70.1};
  // A larger pen turns the outline into separate wide lines between truncated points, starting
  // with the closing edge: 50.75 becomes 50 and 30.9 becomes 30.
  auto chain = Record([&] { g->DrawPolygon(fractional, true); });
  const auto chainPoints = DistinctVertices(chain);
  for (const auto& v : chainPoints) EXPECT_EQ(v.x, std::trunc(v.x));
  // DrawLine(30, 70, 10, 20), DrawLine(10, 20, 50, 20), DrawLine(50, 20, 30, 70)
  EXPECT_TRUE(Contains(chainPoints, 32, 70));
  // The far corner of the pen box at (50, 20): 50 + 2 and 20 + 3.
  EXPECT_TRUE(Contains(chainPoints, 52, 23));
  EXPECT_THROW(g->DrawPolygon(std::vector<double>{}, true), fw::OutOfBoundsException);
}

// Sizes from a broken layout must not hang the frame: the curve still
// covers what it should, and an infinite box returns like any other.
TEST_F(Shapes, CurvesOfAbsurdSizeFinish) {
  // The box runs from -500000000 to 500000000 on both axes, so the whole target lies deep inside
  // it, far from the corners.
  g->FillRoundRect(-500000000, -500000000, 1000000000, 1000000000, 16, 16);
  EXPECT_EQ(ReadPixel(ctx, 20, 20), kRed);
  g->SetForeColor(RBGLColor(0, 255, 0, 255));
  g->SetPenWidth(2);
  g->SetPenHeight(2);
  g->DrawRoundRect(-500000000, -500000000, 1000000000, 1000000000, 16, 16);
  // The centre works out at (32, 32), so pixel (20, 20) is well inside. Green tells this fill from
  // the red one before it.
  g->FillOval(-1.0e9, -1.0e9, 2.0e9 + 64, 2.0e9 + 64);
  EXPECT_EQ(ReadPixel(ctx, 20, 20), kGreen);
  // Nothing is read back after these two calls: returning at all is what is tested.
  g->DrawOval(0, 0, std::numeric_limits<double>::infinity(), 10);
  g->FillOval(0, 0, 1.0e300, 1.0e300);
}

// Boxes are half-open: 20 pixels from x = 10 end at 29, and 30 stays black. Frames grow inwards
// from the box, so a pen 3 wide fills columns 100 to 102 and one 2 high fills rows 100 and 101.
TEST_F(Shapes, FillsAndFramesCoverTheirPixels) {
  g->FillRect(10, 10, 20, 10);
  EXPECT_EQ(ReadPixel(ctx, 10, 10), kRed);
  EXPECT_EQ(ReadPixel(ctx, 29, 19), kRed);
  EXPECT_EQ(ReadPixel(ctx, 30, 19), kBlack);

  g->SetForeColor(RBGLColor(0, 255, 0, 255));
  g->SetPenWidth(3);
  g->SetPenHeight(2);
  g->DrawRect(100, 100, 40, 30);
  EXPECT_EQ(ReadPixel(ctx, 100, 115), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 102, 115), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 103, 115), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 120, 101), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 120, 102), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 139, 129), kGreen);

  g->FillOval(200, 200, 40, 40);
  EXPECT_EQ(ReadPixel(ctx, 220, 220), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 201, 201), kBlack);
  g->FillRoundRect(300, 300, 40, 40, 20, 20);
  // With radius 10 the corner pixel lies outside the arc, while the top edge at x = 310 and the
  // straight left side are covered.
  EXPECT_EQ(ReadPixel(ctx, 301, 301), kBlack);
  EXPECT_EQ(ReadPixel(ctx, 310, 301), kGreen);
  EXPECT_EQ(ReadPixel(ctx, 301, 320), kGreen);

  g->SetOpacity(0.5);
  g->SetForeColor(RBGLColor(255, 255, 255, 255));
  g->FillRect(400, 10, 10, 10);
  // White at half opacity over black gives about 127; the tolerance allows for rounding.
  const RGBA half = ReadPixel(ctx, 405, 15);
  EXPECT_NEAR(half[0], 127, 2);
}

// The clip spans x 10 to 109 and y 20 to 69 in context pixels. A clear at (5, 6) therefore starts
// at (15, 26), and one 300 x 100 in size stops at (109, 69). At x = 100 it would start at 110,
// outside the clip, so nothing turns red.
TEST_F(Shapes, ClearRectClearsItsBoxCutAtTheRightAndBottomEdges) {
  ctx->SetClearColor(RBGLColor(255, 0, 0, 255));
  struct Case {
    int64_t x, y, w, h;
    std::vector<std::pair<int, int>> red, green;
  } cases[] = {
      {5, 6, 30, 10, {{15, 26}, {44, 35}}, {{14, 26}, {45, 26}, {15, 36}}},
      {5, 6, 300, 100, {{15, 26}, {109, 69}}, {{14, 26}, {15, 25}}},
      {100, 6, 30, 10, {}, {{109, 26}}},
  };
  for (const Case& c : cases) {
    auto inner = ctx->Graphics()->Clip(10, 20, 100, 50);
    inner->SetForeColor(RBGLColor(0, 255, 0, 255));
    // Refilling with green starts each case afresh and keeps three areas apart: cleared red, kept
    // green and outside black.
    inner->FillRect(0, 0, 100, 50);
    inner->ClearRect(c.x, c.y, c.w, c.h);
    for (auto [x, y] : c.red) EXPECT_EQ(ReadPixel(ctx, x, y), kRed) << c.x << " " << x << "," << y;
    for (auto [x, y] : c.green) EXPECT_EQ(ReadPixel(ctx, x, y), kGreen) << c.x << " " << x << "," << y;
    EXPECT_EQ(ReadPixel(ctx, 110, 30), kBlack);
    // The target's own box is in force again.
    inner->FillRect(-10, -10, 1000, 1000);
    // The oversized fill would reach x = 9 if the clear had left a wider clipping box behind.
    EXPECT_EQ(ReadPixel(ctx, 9, 30), kBlack);
  }
}

TEST_F(Shapes, PixelsAndPicturesReadBackInTheTargetsCoordinates) {
  // The clip's origin is (20, 30), so its pixel (3, 4) is (23, 34) in the context.
  auto inner = g->Clip(20, 30, 50, 40);
  inner->SetPixel(3, 4, RBGLColor(0, 255, 0, 255));
  EXPECT_EQ(ReadPixel(ctx, 23, 34), kGreen);
  EXPECT_EQ(inner->Pixel(3, 4), RBGLColor(0, 255, 0, 255));
  EXPECT_EQ(inner->Pixel(4, 4), RBGLColor(0, 0, 0, 255));

  inner->SetForeColor(RBGLColor(255, 0, 0, 255));
  inner->FillRect(0, 0, 2, 1);  // the top row's first two pixels
  auto picture = inner->GetPicture(0, 0, 4, 4);
  ASSERT_EQ(picture->Width(), 4);
  const auto& data = picture->Data();
  // At least three bytes for each of the 16 pixels. Were the bottom row first, data[0] would come
  // from an unpainted black row and be 0.
  ASSERT_GE(data.size(), 16u * 3u);
  EXPECT_EQ(data[0], 255);  // top row first
  EXPECT_EQ(data[1], 0);
  // Negative sizes as large as these take the whole target.
  auto whole = g->GetPicture(0, 0, -10000, -10000);
  EXPECT_EQ(whole->Width(), kSide);
  EXPECT_EQ(whole->Height(), kSide);
}

// Clip makes the new target current at once and starts it with black and full opacity, not with
// the settings of its parent. Drawing through g makes g current again.
TEST_F(Shapes, BindingTheCurrentTargetAgainChangesNothingAndClipTakesOver) {
  auto inner = g->Clip(10, 10, 20, 20);
  EXPECT_TRUE(inner->IsCurrent());
  EXPECT_FALSE(g->IsCurrent());
  EXPECT_EQ(inner->ForeColor(), RBGLColor(0, 0, 0, 255));
  EXPECT_EQ(inner->Opacity(), 1.0);
  g->FillRect(0, 0, 5, 5);
  EXPECT_TRUE(g->IsCurrent());
  // NaN is not stored: the opacity still reads as 1.0.
  g->SetOpacity(std::nan(""));
  EXPECT_EQ(g->Opacity(), 1.0);
  EXPECT_EQ(g->Handle(), ctx->Handle());
}

}  // namespace
