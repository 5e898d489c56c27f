#include "sprites/RBGLSpriteCollider.h"

#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"
#include "tests/sprites/SpritesTestPeers.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using namespace RBGLSprites;
using Peer = RBGLSpriteColliderTestPeer;

// A picture from rows of text: '#' black, '.' white, 'g' the grey given.
fw::Ref<fw::Picture> FromRows(const std::vector<std::string>& rows, int grey = 0) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows.front().size());
  auto p = fw::New<fw::Picture>(w, h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      p->SetPixel(x, y, c == '#' ? fw::Color::RGB(0, 0, 0)
                        : c == 'g' ? fw::Color::RGB(grey, grey, grey)
                                   : fw::Color::RGB(255, 255, 255));
    }
  return p;
}

std::vector<private_box_2d> Trace(const std::vector<std::string>& rows, int64_t threshold = 255) {
  return Peer::private_trace(*FromRows(rows), threshold);
}

void ExpectBoxes(const std::vector<private_box_2d>& got, const std::vector<private_box_2d>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].left, want[i].left) << i;
    EXPECT_EQ(got[i].top, want[i].top) << i;
    EXPECT_EQ(got[i].right, want[i].right) << i;
    EXPECT_EQ(got[i].bottom, want[i].bottom) << i;
  }
}

TEST(RBGLSpriteColliderTrace, RunsMergesAndBoundingEntry) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<private_box_2d> boxes;  // the bounding-box entry last
  } cases[] = {
      {"solid", {"###", "###"}, {{0, 0, 3, 2}, {0, 0, 3, 2}}},
      {"empty", {"...", "..."}, {{3, 0, 0, 0}}},
      {"one pixel", {"....", "..#."}, {{2, 1, 3, 2}, {2, 1, 3, 2}}},
      {"gap in a row", {"#.#"}, {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 0, 3, 1}}},
      {"T shape", {"#####", "#####", ".###.", ".###."}, {{0, 0, 5, 2}, {1, 2, 4, 4}, {0, 0, 5, 4}}},
      {"diagonal", {"#..", ".#.", "..#"}, {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {0, 0, 3, 3}}},
      {"two bars", {"#.#", "#.#", "#..", "#.."}, {{0, 0, 1, 4}, {2, 0, 3, 2}, {0, 0, 3, 4}}},
      {"run to the edge", {"..##"}, {{2, 0, 4, 1}, {2, 0, 4, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBoxes(Trace(c.rows), c.boxes);
  }
}

TEST(RBGLSpriteColliderTrace, ThresholdAppliesToRedOrGreen) {
  // With 255 only red and green at 255 are empty, whatever the blue.
  auto p = fw::New<fw::Picture>(3, 1, 32);
  p->SetPixel(0, 0, fw::Color::RGB(255, 255, 0));
  p->SetPixel(1, 0, fw::Color::RGB(254, 255, 255));
  p->SetPixel(2, 0, fw::Color::RGB(255, 254, 255));
  ExpectBoxes(Peer::private_trace(*p, 255), {{1, 0, 3, 1}, {1, 0, 3, 1}});
  // A mask at 127: grey 126 is solid, 127 is not.
  ExpectBoxes(Peer::private_trace(*FromRows({"g"}, 126), 127), {{0, 0, 1, 1}, {0, 0, 1, 1}});
  ExpectBoxes(Peer::private_trace(*FromRows({"g"}, 127), 127), {{1, 0, 0, 0}});
}

TEST(RBGLSpriteColliderTrace, AddBitmapCachesByPictureAndThreshold) {
  auto source = FromRows({"##..", "##.."});
  source->SetTransparent(1);
  fw::Ref<RBGL::RBGLPicture> picture = RBGL::RBGLPicture::From(source);
  const int64_t before = Peer::private_trace_count();

  auto a = fw::New<RBGLSpriteCollider>();
  a->AddBitmap(picture, 255);
  EXPECT_EQ(Peer::private_trace_count(), before + 1);
  ExpectBoxes(Peer::private_boxes(*a), {{0, 0, 2, 2}});

  // Another shape, and a light copy of the same picture: no new trace.
  auto b = fw::New<RBGLSpriteCollider>();
  b->AddBitmap(RBGL::RBGLPicture::From(source), 255);
  b->AddBitmap(picture, 255);
  EXPECT_EQ(Peer::private_trace_count(), before + 1);
  ExpectBoxes(Peer::private_boxes(*b), {{0, 0, 2, 2}, {0, 0, 2, 2}});

  // Another threshold is another entry: its own boxes, not the first call's.
  auto c = fw::New<RBGLSpriteCollider>();
  c->AddBitmap(picture, 0);
  EXPECT_EQ(Peer::private_trace_count(), before + 2);
  EXPECT_TRUE(Peer::private_boxes(*c).empty());

  EXPECT_THROW(c->AddBitmap(nullptr, 255), fw::NilObjectException);
}

// A picture read from a file keeps its mask at one grey byte a pixel; its
// collision shape is the one its transparency gives, as for a 32-bit mask.
TEST(RBGLSpriteColliderTrace, AMaskReadFromAFileTracesLikeItsTransparency) {
  auto drawn = fw::New<fw::Picture>(5, 3, 32);
  drawn->ApplyMask(FromRows({"##..#", ".###.", "....#"}));
  auto loaded = fw::Picture::FromData(drawn->GetData(fw::Picture::FormatPNG));
  ASSERT_FALSE(loaded.IsNil());
  ASSERT_EQ(loaded->Mask(false)->Depth(), 8);
  // One whose colours went once its texture data was made hits the same.
  auto released = fw::Picture::FromFileData(drawn->GetData(fw::Picture::FormatPNG));
  ASSERT_FALSE(released.IsNil());
  (void)RBGL::RBGLPicture::From(released)->Data();
  ASSERT_TRUE(released->PixelsReleased());
  const std::vector<private_box_2d> boxes = {{0, 0, 2, 1}, {4, 0, 5, 1}, {1, 1, 4, 2}, {4, 2, 5, 3}};
  for (const auto& source : {drawn, loaded, released}) {
    auto shape = fw::New<RBGLSpriteCollider>();
    shape->AddBitmap(RBGL::RBGLPicture::From(source)->Mask(true), 127);
    ExpectBoxes(Peer::private_boxes(*shape), boxes);
  }
}

// A grey picture (a mask read from a file) is traced as it is, one byte a
// pixel: its boxes are those of its copy drawn in 32 bits, at every
// threshold, levels at and beside each threshold included.
TEST(RBGLSpriteColliderTrace, AGreyPictureTracesLikeItsCopyIn32Bits) {
  const int levels[] = {0, 1, 126, 127, 128, 254, 255, 255, 0};
  const int w = static_cast<int>(std::size(levels));
  auto grey = fw::New<fw::Picture>(w, 3, 8);
  for (int x = 0; x < w; ++x) {
    const int a = levels[x], b = levels[w - 1 - x];
    grey->SetPixel(x, 0, fw::Color::RGB(a, a, a));
    grey->SetPixel(x, 1, fw::Color::RGB(b, b, b));
    grey->SetPixel(x, 2, fw::Color::RGB(255, 255, 255));
  }
  ASSERT_EQ(grey->BytesPerPixel(), 1);
  auto copy = fw::New<fw::Picture>(w, 3, 32);
  copy->Graphics()->DrawPicture(grey, 0, 0);
  for (const int64_t threshold : {0, 1, 2, 127, 128, 255, 256}) {
    SCOPED_TRACE(threshold);
    ExpectBoxes(Peer::private_trace(*grey, threshold), Peer::private_trace(*copy, threshold));
  }
}

TEST(RBGLSpriteColliderTrace, EntryGoesWithItsPicture) {
  // Pictures made one after another may reuse an address: each must be
  // traced on its own, and the cache must not grow with the dead ones.
  const int64_t before = Peer::private_trace_count();
  for (int i = 0; i < 20; ++i) {
    std::vector<std::string> rows(1, std::string(static_cast<size_t>(i % 4 + 1), '#'));
    auto pic = fw::New<RBGL::RBGLPicture>(FromRows(rows), RBGL::RBGLPicture::kRGB);
    auto shape = fw::New<RBGLSpriteCollider>();
    shape->AddBitmap(pic, 255);
    ExpectBoxes(Peer::private_boxes(*shape), {{0, 0, static_cast<double>(i % 4 + 1), 1}});
  }
  EXPECT_EQ(Peer::private_trace_count(), before + 20);
  auto keep = fw::New<RBGL::RBGLPicture>(FromRows({"#"}), RBGL::RBGLPicture::kRGB);
  fw::New<RBGLSpriteCollider>()->AddBitmap(keep, 255);
  EXPECT_LE(Peer::private_cache_count(), 8);
}

TEST(RBGLSpriteColliderShape, EmptyShapeMeetsNothing) {
  auto empty = fw::New<RBGLSpriteCollider>();
  auto other = fw::New<RBGLSpriteCollider>();
  other->AddBox(-1000, -1000, 2000, 2000);
  EXPECT_FALSE(empty->CollidingWith(other));
  EXPECT_FALSE(other->CollidingWith(empty));
  EXPECT_FALSE(empty->IntersectingPoint(0, 0));
  EXPECT_FALSE(empty->IntersectingRect(-10, -10, 20, 20));
  EXPECT_THROW((void)other->CollidingWith(nullptr), fw::NilObjectException);
}

struct Placement {
  double x = 0, y = 0, sx = 1, sy = 1, ox = 0, oy = 0, angle = 0;
};

fw::Ref<RBGLSpriteCollider> Square(const Placement& p, double size = 10) {
  auto s = fw::New<RBGLSpriteCollider>();
  s->AddBox(0, 0, size, size);
  s->X = p.x, s->Y = p.y, s->ScaleX = p.sx, s->ScaleY = p.sy;
  s->OffsetX = p.ox, s->OffsetY = p.oy, s->Orientation = p.angle;
  return s;
}

TEST(RBGLSpriteColliderShape, OverlapUnderPlacement) {
  const double pi = std::acos(-1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Placement a, b;
    bool hit;
  } cases[] = {
      {"overlapping", {}, {5, 5}, true},
      {"apart", {}, {11, 0}, false},
      {"touching edges", {}, {10, 0}, true},
      {"touching corners", {}, {10, 10}, true},
      {"scaled up reaches", {0, 0, 2, 2}, {19, 19}, true},
      {"scaled down misses", {0, 0, 0.5, 0.5}, {6, 0}, false},
      {"offset before scale", {0, 0, 2, 2, -5, -5}, {-10, -10}, true},
      {"offset moves it away", {0, 0, 2, 2, 10, 0}, {5, 0}, false},
      {"mirrored", {20, 0, -1, 1}, {5, 0}, true},
      {"rotated a quarter", {0, 0, 1, 1, 0, 0, pi / 2}, {-9, 1}, true},
      {"rotated a quarter misses", {0, 0, 1, 1, 0, 0, pi / 2}, {1, 1}, false},
      // A diamond whose hull, not whose box, reaches the other square.
      {"hull only", {0, 0, 1, 1, -5, -5, pi / 4}, {4.5, 4.5}, false},
      {"diamond tip", {0, 0, 1, 1, -5, -5, pi / 4}, {7, 0, 1, 1, 0, -5}, true},
      {"zero scale", {0, 0, 0, 1}, {0, 0}, false},
      {"zero scale on the other", {}, {0, 0, 1, 0}, false},
      {"not a number", {nan, 0}, {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Square(c.a)->CollidingWith(Square(c.b)), c.hit);
    EXPECT_EQ(Square(c.b)->CollidingWith(Square(c.a)), c.hit);
  }
}

// The exact test of two placed shapes, one number at a time and every box
// against every box: the form the engine's faster one must answer like to
// the last bit, at touching edges too.
struct OneLane {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static OneLane From(const double (&e)[6]) { return {e[0], e[1], e[2], e[3], e[4], e[5]}; }
  [[nodiscard]] OneLane Times(const OneLane& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
            b * o.tx + d * o.ty + ty};
  }
  [[nodiscard]] bool Invert(OneLane& out) const {
    const double det = a * d - b * c;
    if (!(det != 0.0) || !std::isfinite(det)) return false;
    out.a = d / det, out.b = -b / det, out.c = -c / det, out.d = a / det;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    for (const double v : {out.a, out.b, out.c, out.d, out.tx, out.ty})
      if (!std::isfinite(v)) return false;
    return true;
  }
  [[nodiscard]] private_box_2d Hull(const private_box_2d& r) const {
    const double xs[4] = {a * r.left + c * r.top + tx, a * r.right + c * r.top + tx, a * r.left + c * r.bottom + tx,
                          a * r.right + c * r.bottom + tx};
    const double ys[4] = {b * r.left + d * r.top + ty, b * r.right + d * r.top + ty, b * r.left + d * r.bottom + ty,
                          b * r.right + d * r.bottom + ty};
    return {std::min({xs[0], xs[1], xs[2], xs[3]}), std::min({ys[0], ys[1], ys[2], ys[3]}),
            std::max({xs[0], xs[1], xs[2], xs[3]}), std::max({ys[0], ys[1], ys[2], ys[3]})};
  }
};

bool Meets(const private_box_2d& p, const private_box_2d& q) {
  return p.left <= q.right && p.top <= q.bottom && q.left <= p.right && q.top <= p.bottom;
}

bool OneLaneShapesMeet(const double (&inverseA)[6], const private_box_2d& bbA, const std::vector<private_box_2d>& boxesA,
                       const double (&mapB)[6], const private_box_2d& bbB, const std::vector<private_box_2d>& boxesB) {
  const OneLane rel = OneLane::From(inverseA).Times(OneLane::From(mapB));
  OneLane relInv;
  if (!rel.Invert(relInv)) return false;
  const private_box_2d hullB = rel.Hull(bbB), hullA = relInv.Hull(bbA);
  if (!Meets(bbA, hullB) || !Meets(bbB, hullA)) return false;
  const private_box_2d oa{std::max(bbA.left, hullB.left), std::max(bbA.top, hullB.top),
                          std::min(bbA.right, hullB.right), std::min(bbA.bottom, hullB.bottom)};
  const private_box_2d ob{std::max(bbB.left, hullA.left), std::max(bbB.top, hullA.top),
                          std::min(bbB.right, hullA.right), std::min(bbB.bottom, hullA.bottom)};
  for (const private_box_2d& a : boxesA) {
    const private_box_2d inB = relInv.Hull(a);
    for (const private_box_2d& b : boxesB) {
      const private_box_2d inA = rel.Hull(b);
      if (Meets(a, oa) && Meets(inB, ob) && Meets(b, ob) && Meets(inA, oa) && Meets(a, inA) && Meets(b, inB))
        return true;
    }
  }
  return false;
}

// A placement's map and inverse as the engine keeps them.
struct PlacedMaps {
  double map[6], inverse[6];
};

PlacedMaps PlaceAt(double x, double y, double angle, double sx, double sy) {
  auto shape = fw::New<RBGLSpriteCollider>();
  shape->AddBox(0, 0, 1, 1);
  shape->X = x, shape->Y = y, shape->Orientation = angle, shape->ScaleX = sx, shape->ScaleY = sy;
  const auto& p = Peer::private_place(*shape);
  PlacedMaps out{};
  std::copy(std::begin(p.map), std::end(p.map), std::begin(out.map));
  std::copy(std::begin(p.inverse), std::end(p.inverse), std::begin(out.inverse));
  return out;
}

TEST(RBGLSpriteColliderShape, TheExactTestAnswersAsOneNumberAtATime) {
  // A bug's outline, a ring (a hole in the middle) and a single box; each
  // also with its largest box first, as the collision pass orders them.
  const std::vector<std::vector<std::string>> pictures = {
      {"....##....", "..######..", "##########", "##########", "..######..", "..######.."},
      {"######", "#....#", "#....#", "######"},
      {"####", "####"},
  };
  std::vector<std::vector<private_box_2d>> shapes;
  for (const auto& rows : pictures) {
    std::vector<private_box_2d> boxes = Trace(rows);
    shapes.push_back(boxes);
    const private_box_2d bounding = boxes.back();
    boxes.pop_back();
    std::stable_sort(boxes.begin(), boxes.end(), [](const private_box_2d& p, const private_box_2d& q) {
      return (p.right - p.left) * (p.bottom - p.top) > (q.right - q.left) * (q.bottom - q.top);
    });
    boxes.push_back(bounding);
    shapes.push_back(boxes);
  }
  const double quarter = std::numbers::pi / 2;
  std::mt19937 rng{11};
  std::uniform_int_distribution<int> whole(-12, 12), pick(0, static_cast<int>(shapes.size()) - 1), turns(0, 3);
  std::uniform_real_distribution<double> anywhere(-12, 12), angle(-4, 4), scale(0.3, 2.5);
  std::bernoulli_distribution coin(0.5);
  int meeting = 0, apart = 0;
  for (int i = 0; i < 20000; ++i) {
    // Half on whole pixels at quarter turns and plain scales, where edges
    // touch exactly; half anywhere, turned and scaled anyhow, mirrored too.
    const bool exact = i % 2 == 0;
    auto placement = [&](bool first) {
      if (first && i % 4 == 0) return PlaceAt(0, 0, 0, 1, 1);
      if (exact)
        return PlaceAt(whole(rng), whole(rng), quarter * turns(rng), coin(rng) ? 1 : 2, coin(rng) ? -1 : 1);
      return PlaceAt(anywhere(rng), anywhere(rng), angle(rng), scale(rng) * (coin(rng) ? 1 : -1), scale(rng));
    };
    const PlacedMaps a = placement(true), b = placement(false);
    std::vector<private_box_2d> boxesA = shapes[static_cast<size_t>(pick(rng))];
    std::vector<private_box_2d> boxesB = shapes[static_cast<size_t>(pick(rng))];
    const private_box_2d bbA = boxesA.back(), bbB = boxesB.back();
    boxesA.pop_back(), boxesB.pop_back();
    const bool want = OneLaneShapesMeet(a.inverse, bbA, boxesA, b.map, bbB, boxesB);
    ASSERT_EQ(Peer::private_shapes_meet(a.inverse, bbA, boxesA, b.map, bbB, boxesB), want) << "case " << i;
    ++(want ? meeting : apart);
  }
  // Both answers were asked often enough to mean something.
  EXPECT_GT(meeting, 2000);
  EXPECT_GT(apart, 2000);
}

TEST(RBGLSpriteColliderShape, PointAndRectangle) {
  const double pi = std::acos(-1.0);
  auto s = Square({100, 50, 2, 2, -5, -5});  // covers (90, 40) to (110, 60)
  EXPECT_TRUE(s->IntersectingPoint(100, 50));
  EXPECT_TRUE(s->IntersectingPoint(110, 60));  // the edge counts
  EXPECT_FALSE(s->IntersectingPoint(110.5, 50));
  EXPECT_TRUE(s->IntersectingRect(110, 60, 5, 5));
  EXPECT_FALSE(s->IntersectingRect(111, 40, 5, 5));

  // A quarter turn maps the local point (1, 0) to (0, 1).
  auto turned = fw::New<RBGLSpriteCollider>();
  turned->AddBox(0, -0.25, 1, 0.5);
  turned->OffsetX = 0, turned->OffsetY = 0, turned->Orientation = pi / 2;
  EXPECT_TRUE(turned->IntersectingPoint(0, 0.9));
  EXPECT_FALSE(turned->IntersectingPoint(0.9, 0));
  double x = 1, y = 0;
  Peer::private_transform_point(x, y, Peer::private_get_matrix(*turned));
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);

  // A diamond: the rectangle at the hull's corner misses the box itself.
  auto diamond = Square({0, 0, 1, 1, -5, -5, pi / 4});
  EXPECT_FALSE(diamond->IntersectingRect(5, 5, 1, 1));
  EXPECT_TRUE(diamond->IntersectingRect(6, -1, 2, 2));

  auto flat = Square({0, 0, 1, 0});
  EXPECT_FALSE(flat->IntersectingPoint(0, 0));
  EXPECT_FALSE(flat->IntersectingRect(-5, -5, 20, 20));
}

// The placement is kept between tests; every change of a field or of the
// boxes must still be seen by the next test.
TEST(RBGLSpriteColliderShape, KeptPlacementFollowsEveryChange) {
  struct Case {
    const char* name;
    void (*change)(RBGLSpriteCollider&);
    bool hit;  // at the view point (25, 5) afterwards
  } cases[] = {
      {"as placed", [](RBGLSpriteCollider&) {}, false},
      {"moved", [](RBGLSpriteCollider& s) { s.X = 20; }, true},
      {"moved down", [](RBGLSpriteCollider& s) { s.Y = 20; }, false},
      {"scaled", [](RBGLSpriteCollider& s) { s.ScaleX = 3; }, true},
      {"scaled on y only", [](RBGLSpriteCollider& s) { s.ScaleY = 3; }, false},
      {"offset", [](RBGLSpriteCollider& s) { s.OffsetX = 20; }, true},
      {"offset on y", [](RBGLSpriteCollider& s) { s.OffsetY = 20; }, false},
      {"turned", [](RBGLSpriteCollider& s) { s.Orientation = std::numbers::pi; s.X = 30; s.Y = 10; }, true},
      {"box added", [](RBGLSpriteCollider& s) { s.AddBox(20, 0, 10, 10); }, true},
      {"cleared", [](RBGLSpriteCollider& s) { s.Clear(); }, false},
      {"not a number", [](RBGLSpriteCollider& s) { s.X = std::numeric_limits<double>::quiet_NaN(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Square({});
    s->OffsetX = 0, s->OffsetY = 0;
    // Placed once before the change, as a frame's pass would.
    EXPECT_FALSE(s->IntersectingPoint(25, 5));
    c.change(*s);
    EXPECT_EQ(s->IntersectingPoint(25, 5), c.hit);
    EXPECT_EQ(s->CollidingWith(Square({25, 5}, 1)), c.hit);
    EXPECT_EQ(s->IntersectingRect(25, 5, 0, 0), c.hit);
  }
  // A field set back to where it was also counts.
  auto s = Square({});
  s->X = 20;
  EXPECT_TRUE(s->IntersectingPoint(25, 5));
  s->X = 0;
  EXPECT_FALSE(s->IntersectingPoint(25, 5));
  EXPECT_EQ(Peer::private_place(*s).bounds.right, 10);
}

}  // namespace
