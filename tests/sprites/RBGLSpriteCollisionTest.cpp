// Collision groups, shapes built from pictures and masks, and the tests
// between sprites of a view.

#include "tests/sprites/SpritesTestPeers.h"
#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteCollider.h"
#include "sprites/RBGLSpriteView.h"
#include "sprites/private_pair_pass.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include "tests/common/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace RBGLSprites;

fw::Ref<RBGLSprite> WithGroup(int64_t group) {
  auto s = fw::New<RBGLSprite>();
  s->SetGroup(group);
  return s;
}

TEST(SpriteCollision, GroupRule) {
  struct Case {
    int64_t a, b;
    bool may;
  } cases[] = {{3, 3, false}, {3, 4, true}, {-1, -1, true}, {-1, -2, true}, {-1, 5, true},
               {0, 5, false}, {5, 0, false}, {0, 0, false}, {0, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(WithGroup(c.a)->CanCollideWith(WithGroup(c.b)), c.may) << c.a << " " << c.b;
    EXPECT_EQ(WithGroup(c.b)->CanCollideWith(WithGroup(c.a)), c.may) << c.b << " " << c.a;
  }
  EXPECT_THROW((void)WithGroup(1)->CanCollideWith(nullptr), fw::NilObjectException);
}

// 8 x 8 white with a black 2 x 2 square at its top left.
fw::Ref<fw::Picture> Corner() {
  auto p = fw::New<fw::Picture>(8, 8, 32);
  p->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  p->Graphics()->FillRectangle(0, 0, 2, 2);
  return p;
}

class SpriteShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    view->Attach(a);
    view->Attach(b);
  }
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(100, 100);
  fw::Ref<RBGLSprite> a = fw::New<RBGLSprite>();
  fw::Ref<RBGLSprite> b = fw::New<RBGLSprite>();
};

TEST_F(SpriteShapes, ShapeFollowsTheImageUnlessAMaskIsSet) {
  EXPECT_FALSE(a->IntersectingPoint(0, 0));  // no shape yet
  auto picture = Corner();
  a->SetImage(picture);
  EXPECT_TRUE(a->IntersectingPoint(7, 7));  // an opaque picture is one box
  const fw::Ref<RBGLSpriteCollider> first = RBGLSprites::RBGLSpriteTestPeer::private_collider(*a);
  a->SetImage(picture);  // the same pixels: no new shape
  EXPECT_EQ(RBGLSprites::RBGLSpriteTestPeer::private_collider(*a), first);

  // White transparent: only the dark corner is solid.
  auto see = Corner();
  a->SetImage(see, false);
  EXPECT_EQ(see->Transparent(), 0);  // the caller's picture is not changed
  EXPECT_TRUE(a->IntersectingPoint(1, 1));
  EXPECT_FALSE(a->IntersectingPoint(5, 5));
  b->SetImage(see);  // another sprite sharing it still sees it opaque
  EXPECT_TRUE(b->IntersectingPoint(5, 5));

  // A collision mask decides, and stays when the image changes.
  auto mask = fw::New<fw::Picture>(8, 8, 32);
  mask->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  mask->Graphics()->FillRectangle(6, 6, 2, 2);
  a->SetCollisionMask(mask);
  EXPECT_TRUE(a->IntersectingPoint(7, 7));
  EXPECT_FALSE(a->IntersectingPoint(1, 1));
  a->SetImage(fw::New<fw::Picture>(4, 4));
  EXPECT_FALSE(a->IntersectingPoint(1, 1));
  a->SetCollisionMask(nullptr);  // the image's shape comes back
  EXPECT_TRUE(a->IntersectingPoint(1, 1));
  EXPECT_FALSE(a->IntersectingPoint(7, 7));

  // Only a mask, no image.
  auto c = fw::New<RBGLSprite>();
  view->Attach(c);
  c->SetCollisionMask(mask);
  EXPECT_TRUE(c->IntersectingPoint(6, 6));
  c->SetCollisionMask(nullptr);
  EXPECT_TRUE(RBGLSprites::RBGLSpriteTestPeer::private_collider(*c).IsNil());
}

TEST_F(SpriteShapes, TestsNeedOneViewAndUseViewCoordinates) {
  a->SetImage(fw::New<fw::Picture>(10, 10));
  b->SetImage(fw::New<fw::Picture>(10, 10));
  a->SetCentered(true);
  a->X = 150, a->Y = 80;
  view->ScrollX = 100;
  EXPECT_TRUE(a->IntersectingPoint(50, 80));
  EXPECT_FALSE(a->IntersectingPoint(150, 80));
  EXPECT_TRUE(a->IntersectingRect(54, 84, 10, 10));

  b->X = 152, b->Y = 82;
  EXPECT_TRUE(a->CollidingWith(b));
  EXPECT_FALSE(a->CollidingWith(nullptr));
  auto elsewhere = fw::New<RBGLSpriteView>(100, 100);
  elsewhere->ScrollX = 100;
  elsewhere->Attach(b);
  EXPECT_FALSE(a->CollidingWith(b));
  b->Close();
  EXPECT_FALSE(b->IntersectingPoint(52, 82));

  // A sprite scaled to nothing meets nothing.
  view->Attach(b);
  a->ScaleX = 0;
  EXPECT_FALSE(a->CollidingWith(b));
  EXPECT_FALSE(a->IntersectingPoint(50, 80));
}

TEST_F(SpriteShapes, ViewStepReportsEachCollidingPairOnce) {
  a->SetImage(fw::New<fw::Picture>(10, 10));
  b->SetImage(fw::New<fw::Picture>(10, 10));
  a->SetGroup(1);
  b->SetGroup(2);
  b->X = 5;
  int hitsA = 0, hitsB = 0, pairs = 0;
  a->Collision = [&](const fw::Ref<RBGLSprite>& other) { hitsA += other == b; };
  b->Collision = [&](const fw::Ref<RBGLSprite>& other) { hitsB += other == a; };
  view->Collision = [&](const fw::Ref<RBGLSprite>&, const fw::Ref<RBGLSprite>&) { ++pairs; };
  view->Update(0.016);
  EXPECT_EQ(hitsA, 1);
  EXPECT_EQ(hitsB, 1);
  EXPECT_EQ(pairs, 1);
  b->SetGroup(1);
  view->Update(0.016);
  EXPECT_EQ(pairs, 1);
}

// Counts the exact tests the view's pass asks for.
class Counted final : public RBGLSprite {
 public:
  bool CollidingWith(const fw::Ref<RBGLSprite>& other) override {
    ++tests;
    return RBGLSprite::CollidingWith(other);
  }
  int tests = 0;
};

TEST(SpriteCollisionPass, OnlyPairsWhoseShapesMayMeetAreTested) {
  auto view = fw::New<RBGLSpriteView>(800, 600);
  std::vector<fw::Ref<Counted>> left, right;
  int hits = 0;
  view->Collision = [&](const fw::Ref<RBGLSprite>&, const fw::Ref<RBGLSprite>&) { ++hits; };
  // Two groups of ten 10 x 10 squares, one on each side of the view.
  for (int i = 0; i < 10; ++i) {
    for (int side = 0; side < 2; ++side) {
      auto s = fw::New<Counted>();
      s->SetImage(fw::New<fw::Picture>(10, 10));
      s->SetGroup(side + 1);
      s->X = side == 0 ? 0 : 700;
      s->Y = 50.0 * i;
      view->Attach(s);
      (side == 0 ? left : right).push_back(s);
    }
  }
  view->Update(0.016);
  int tests = 0;
  for (const auto& s : left) tests += s->tests;
  for (const auto& s : right) tests += s->tests;
  EXPECT_EQ(tests, 0);
  EXPECT_EQ(hits, 0);

  // One crosses over, turned and scaled: it meets exactly its neighbour.
  right[3]->X = 5;
  right[3]->Y = 150;
  right[3]->Orientation = 0.5;
  right[3]->SetScale(1.2);
  view->Update(0.016);
  EXPECT_EQ(left[3]->tests + right[3]->tests, 1);
  EXPECT_EQ(hits, 1);

  // A shape moved by a frame handler is placed again at the next pass.
  right[3]->X = 700;
  left[5]->NextFrame = [&](double) { left[5]->X = 700, left[5]->Y = 450; };
  view->Update(0.016);
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(left[5]->tests + right[9]->tests, 1);
}

// The pairs a test of every pair with every other finds meeting.
std::set<std::pair<RBGLSprite*, RBGLSprite*>> EveryPairThatMeets(const std::vector<fw::Ref<RBGLSprite>>& sprites) {
  std::set<std::pair<RBGLSprite*, RBGLSprite*>> every;
  for (std::size_t i = 0; i < sprites.size(); ++i)
    for (std::size_t j = i + 1; j < sprites.size(); ++j)
      if (sprites[i]->CanCollideWith(sprites[j]) && sprites[i]->CollidingWith(sprites[j]))
        every.insert(std::minmax(sprites[i].get(), sprites[j].get()));
  return every;
}

// A crowd packed so that each sprite's bounds meet many others': the pass
// raises exactly the pairs a test of every pair finds, whatever the mix of
// groups (a few positive and negative ones, or more groups than the pass
// orders by a packed key).
// 300 sprites of a cross picture, turned and scaled, packed into a 200 x 150
// view, attached in order; groups taken in turn from `groups`, or a group
// of its own for each when it is empty.
std::vector<fw::Ref<RBGLSprite>> PackedCrowd(const fw::Ref<RBGLSpriteView>& view, unsigned seed,
                                             const std::vector<int64_t>& groups, int count = 300) {
  auto body = fw::New<fw::Picture>(24, 24);
  body->Graphics()->SetForeColor(fw::Color::RGB(10, 10, 10));
  body->Graphics()->FillRectangle(6, 0, 12, 24);
  body->Graphics()->FillRectangle(0, 8, 24, 8);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> xs(0, 200), ys(0, 150), turns(-3, 3), scales(0.6, 1.5);
  std::vector<fw::Ref<RBGLSprite>> sprites;
  for (int i = 0; i < count; ++i) {
    auto s = fw::New<RBGLSprite>();
    s->SetImage(body, false);
    s->SetCentered(true);
    s->X = xs(rng);
    s->Y = ys(rng);
    s->Orientation = i % 3 ? turns(rng) : 0.0;
    if (i % 4 == 0) s->SetScale(scales(rng));
    s->SetGroup(groups.empty() ? i + 1 : groups[static_cast<std::size_t>(i) % groups.size()]);
    view->Attach(s);
    sprites.push_back(s);
  }
  return sprites;
}

// The mixes of groups: two, a few positive and negative ones, and more
// groups than the pass orders by a packed key (a group of its own for each).
const std::vector<std::vector<int64_t>> kCrowdMixes = {{1, 2}, {1, 2, 3, -1, -2}, {}};

TEST(SpriteCollisionPass, APackedCrowdMeetsThePairsATestOfEveryPairFinds) {
  for (std::size_t mix = 0; mix < kCrowdMixes.size(); ++mix) {
    auto view = fw::New<RBGLSpriteView>(200, 150);
    const std::vector<fw::Ref<RBGLSprite>> sprites =
        PackedCrowd(view, static_cast<unsigned>(mix + 3), kCrowdMixes[mix]);
    std::set<std::pair<RBGLSprite*, RBGLSprite*>> raised;
    view->Collision = [&](const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b) {
      EXPECT_TRUE(raised.insert(std::minmax(a.get(), b.get())).second) << "a pair raised twice";
    };
    view->Update(0.016);
    const std::set<std::pair<RBGLSprite*, RBGLSprite*>> every = EveryPairThatMeets(sprites);
    EXPECT_GT(every.size(), sprites.size()) << "mix " << mix << " is not packed";
    EXPECT_EQ(raised, every) << "mix " << mix;
  }
}

// The pairs of a packed crowd are raised in the order of a test of every
// pair, which the pass sorts thousands of pairs into: walking the list from
// its end, each sprite is numbered, and each group key (a positive group,
// or the one all negative groups share) numbered at its first use. Pairs
// of unlike keys come first, by the higher key, then the other key, then
// the number of the sprite of the higher key, then the other's, all
// falling; then the pairs inside the shared key, by the higher number,
// then the lower, falling. The larger crowd has so many pairs that the
// sort takes wider digits.
TEST(SpriteCollisionPass, APackedCrowdIsAskedInTheOrderOfEveryPair) {
  for (std::size_t run = 0; run < 2 * kCrowdMixes.size(); ++run) {
    const std::size_t mix = run % kCrowdMixes.size();
    const int count = run < kCrowdMixes.size() ? 300 : 1200;
    SCOPED_TRACE(count);
    auto view = fw::New<RBGLSpriteView>(200, 150);
    const std::vector<fw::Ref<RBGLSprite>> sprites =
        PackedCrowd(view, static_cast<unsigned>(mix + 7), kCrowdMixes[mix], count);
    std::vector<std::pair<RBGLSprite*, RBGLSprite*>> raised;
    view->Collision = [&](const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b) {
      raised.emplace_back(a.get(), b.get());
    };
    view->Update(0.016);

    std::map<RBGLSprite*, int64_t> number, key;
    std::vector<int64_t> keys;
    for (std::size_t k = sprites.size(); k-- > 0;) {
      RBGLSprite* s = sprites[k].get();
      number[s] = static_cast<int64_t>(sprites.size() - 1 - k);
      const int64_t group = std::max<int64_t>(-1, s->Group());
      auto at = std::find(keys.begin(), keys.end(), group);
      if (at == keys.end()) at = keys.insert(keys.end(), group);
      key[s] = at - keys.begin();
    }
    using Order = std::tuple<int, int64_t, int64_t, int64_t, int64_t>;
    std::vector<std::pair<Order, std::pair<RBGLSprite*, RBGLSprite*>>> expected;
    for (const auto& [x, y] : EveryPairThatMeets(sprites)) {
      const bool xFirst = key[x] != key[y] ? key[x] > key[y] : number[x] > number[y];
      RBGLSprite* first = xFirst ? x : y;
      RBGLSprite* second = xFirst ? y : x;
      expected.push_back(
          {{key[x] != key[y], key[first], key[second], number[first], number[second]}, {first, second}});
    }
    std::sort(expected.begin(), expected.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    ASSERT_GT(expected.size(), 2 * sprites.size()) << "mix " << mix << " is not packed";
    if (count > 300) {
      ASSERT_GE(expected.size(), 8192u) << "mix " << mix << " sorts too few pairs for wider digits";
    }
    ASSERT_EQ(raised.size(), expected.size()) << "mix " << mix;
    for (std::size_t k = 0; k < expected.size(); ++k)
      ASSERT_EQ(raised[k], expected[k].second) << "mix " << mix << ", pair " << k << " of " << expected.size();
  }
}

// The pass keeps each traced picture's boxes largest first in slots shared
// from step to step. With more pictures than slots, and pictures changing
// between steps, every sprite is still tested by its own shape: the pass
// raises exactly the pairs a test of every pair finds.
TEST(SpriteCollisionPass, ACrowdOfManyPicturesMeetsThePairsATestOfEveryPairFinds) {
  // A cross whose arms differ from picture to picture: a trace of its own.
  auto cross = [](int n) {
    const int across = 6 + n % 17, up = 6 + n / 17 % 17;
    auto p = fw::New<fw::Picture>(24, 24);
    p->Graphics()->SetForeColor(fw::Color::RGB(10, 10, 10));
    p->Graphics()->FillRectangle(12 - across / 2, 10, across, 4);
    p->Graphics()->FillRectangle(10, 12 - up / 2, 4, up);
    p->Graphics()->FillRectangle(0, 0, 3, 3);
    return p;
  };
  auto view = fw::New<RBGLSpriteView>(200, 150);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xs(0, 200), ys(0, 150), turns(-3, 3);
  std::vector<fw::Ref<fw::Picture>> pictures;
  for (int n = 0; n < 289; ++n) pictures.push_back(cross(n));
  std::vector<fw::Ref<RBGLSprite>> sprites;
  for (int i = 0; i < 300; ++i) {
    auto s = fw::New<RBGLSprite>();
    s->SetImage(pictures[static_cast<std::size_t>(i) % pictures.size()], false);
    s->SetCentered(true);
    s->X = xs(rng), s->Y = ys(rng), s->Orientation = turns(rng);
    s->SetGroup(i % 2 ? 1 : -1);
    view->Attach(s);
    sprites.push_back(s);
  }
  std::set<std::pair<RBGLSprite*, RBGLSprite*>> raised;
  view->Collision = [&](const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b) {
    raised.insert(std::minmax(a.get(), b.get()));
  };
  for (int step = 0; step < 3; ++step) {
    raised.clear();
    view->Update(0.016);
    const std::set<std::pair<RBGLSprite*, RBGLSprite*>> every = EveryPairThatMeets(sprites);
    EXPECT_GT(every.size(), sprites.size()) << "step " << step << " is not packed";
    EXPECT_EQ(raised, every) << "step " << step;
    // New pictures for a third of the crowd: new traces in the slots.
    for (std::size_t i = static_cast<std::size_t>(step); i < sprites.size(); i += 3) {
      pictures.push_back(cross(static_cast<int>(pictures.size())));
      sprites[i]->SetImage(pictures.back(), false);
    }
  }
}

fw::Ref<fw::Picture> Solid(int width, int height) {
  auto p = fw::New<fw::Picture>(width, height, 32);
  p->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  p->Graphics()->FillRectangle(0, 0, width, height);
  return p;
}

// The pass keeps each shape as it placed it when it began. A shape changed
// between steps is tested as it is now: a bar in the middle of a ring (its
// bounds within the ring's, so the pair is asked every step) is moved,
// turned, scaled, given a longer picture or a new offset, and then meets
// the ring.
TEST(SpriteCollisionPass, AShapeChangedBetweenStepsIsTestedAsItIsNow) {
  // A 40 x 20 ring, two pixels thick, white inside.
  auto ring = fw::New<fw::Picture>(40, 20, 32);
  ring->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  ring->Graphics()->FillRectangle(0, 0, 40, 20);
  ring->Graphics()->SetForeColor(fw::Color::RGB(255, 255, 255));
  ring->Graphics()->FillRectangle(2, 2, 36, 16);
  struct Case {
    const char* name;
    std::function<void(RBGLSprite&)> change;
  } cases[] = {
      {"moved", [](RBGLSprite& s) { s.X = 3; }},
      {"turned", [](RBGLSprite& s) { s.Orientation = std::acos(0.0); }},
      {"scaled", [](RBGLSprite& s) { s.SetScale(1.3); }},
      {"new picture", [](RBGLSprite& s) { s.SetImage(Solid(38, 2)); }},
      {"new offset", [](RBGLSprite& s) { s.SetOffsetX(-33); }},
  };
  for (const Case& c : cases) {
    auto view = fw::New<RBGLSpriteView>(100, 100);
    auto a = fw::New<RBGLSprite>();
    a->SetImage(ring, false);
    a->SetGroup(1);
    auto b = fw::New<RBGLSprite>();
    b->SetImage(Solid(30, 2));
    b->SetCentered(true);
    b->X = 20, b->Y = 10;
    b->SetGroup(2);
    view->Attach(a);
    view->Attach(b);
    int hits = 0;
    view->Collision = [&](const fw::Ref<RBGLSprite>&, const fw::Ref<RBGLSprite>&) { ++hits; };
    view->Update(0.016);
    view->Update(0.016);
    EXPECT_EQ(hits, 0) << c.name;
    c.change(*b);
    view->Update(0.016);
    EXPECT_EQ(hits, 1) << c.name;
    EXPECT_TRUE(a->CollidingWith(b)) << c.name;
  }
}

// Counts the tests asked of it, and what they answered.
class Asked final : public RBGLSprite {
 public:
  bool CollidingWith(const fw::Ref<RBGLSprite>& other) override {
    const bool met = RBGLSprite::CollidingWith(other);
    ++(met ? hits : misses);
    return met;
  }
  int hits = 0, misses = 0;
};

// A handler of one pair changes a sprite of a later pair: the later pair is
// still asked (the pairs were found when the pass began), through the
// sprite's own test, and answered by the shape as the handler left it.
TEST(SpriteCollisionPass, ASpriteChangedByAHandlerInThePassIsTestedAsItIsNow) {
  struct Case {
    const char* name;
    std::function<void(RBGLSprite&)> change;
  } cases[] = {
      {"moved", [](RBGLSprite& s) { s.X = s.X + 500; }},
      {"moved down", [](RBGLSprite& s) { s.Y = s.Y + 500; }},
      {"turned", [](RBGLSprite& s) { s.Orientation = 2 * std::acos(0.0); }},
      {"scaled", [](RBGLSprite& s) { s.SetScale(0.1); }},
      {"flattened across", [](RBGLSprite& s) { s.ScaleX = 0; }},
      {"scaled upright", [](RBGLSprite& s) { s.ScaleY = 0.1; }},
      {"new offset", [](RBGLSprite& s) { s.SetOffsetY(-100); }},
      {"new offset across", [](RBGLSprite& s) { s.SetOffsetX(-100); }},
      {"new shape", [](RBGLSprite& s) { s.SetCollisionMask(fw::New<fw::Picture>(10, 10, 32)); }},
      {"new picture at the same place", [](RBGLSprite& s) { s.SetImage(Solid(1, 1)); }},
  };
  for (const Case& c : cases) {
    auto view = fw::New<RBGLSpriteView>(100, 100);
    // B (group 2) overlaps A and C (group 1, never a pair).
    auto a = fw::New<Asked>(), b = fw::New<Asked>(), c2 = fw::New<Asked>();
    const std::pair<fw::Ref<Asked>, double> placed[] = {{a, 0.0}, {b, 2.0}, {c2, 4.0}};
    for (const auto& [s, x] : placed) {
      s->SetImage(Solid(10, 10));
      s->X = x;
      s->Y = x == 2.0 ? 2.0 : 0.0;
      s->SetGroup(s == b ? 2 : 1);
      view->Attach(s);
    }
    // B's first hit changes whichever of A and C its pair did not hold.
    std::vector<RBGLSprite*> met;
    b->Collision = [&](const fw::Ref<RBGLSprite>& other) {
      met.push_back(other.get());
      if (met.size() == 1) c.change(other.get() == a.get() ? static_cast<RBGLSprite&>(*c2) : *a);
    };
    view->Update(0.016);
    EXPECT_EQ(met.size(), 1u) << c.name;
    EXPECT_EQ(b->hits + a->hits + c2->hits, 1) << c.name;
    EXPECT_EQ(b->misses + a->misses + c2->misses, 1) << c.name;
  }
}

// Once its buffers have grown, a step of a packed crowd allocates nothing:
// not for its members, not for each of its thousands of pairs.
TEST(SpriteCollisionPass, APackedCrowdsStepAllocatesNothing) {
  auto view = fw::New<RBGLSpriteView>(200, 150);
  auto body = Solid(16, 16);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> xs(0, 200), ys(0, 150), turns(-3, 3);
  std::vector<fw::Ref<RBGLSprite>> sprites;
  int events = 0;
  for (int i = 0; i < 400; ++i) {
    auto s = fw::New<RBGLSprite>();
    s->SetImage(body);
    s->SetCentered(true);
    s->X = xs(rng), s->Y = ys(rng);
    s->Orientation = i % 3 ? turns(rng) : 0.0;
    s->SetGroup(i % 2 ? 1 : -1);
    RBGLSprite* raw = s.get();
    s->NextFrame = [raw](double) { raw->X = std::fmod(raw->X + 1.5, 200.0); };
    s->Collision = [&events](const fw::Ref<RBGLSprite>&) { ++events; };
    view->Attach(s);
    sprites.push_back(s);
  }
  // The first steps grow the buffers as far as the crowd needs.
  for (int i = 0; i < 10; ++i) view->Update(0.016);
  events = 0;
  const long long before = veltanetest::NewCallsOnThisThread();
  for (int i = 0; i < 10; ++i) view->Update(0.016);
  EXPECT_EQ(veltanetest::NewCallsOnThisThread() - before, 0);
  EXPECT_GT(events, 2 * 10 * 400) << "the crowd is not packed";
}

}  // namespace

namespace sharing {

// A sprite that logs each test it is asked and its answer.
class Logged final : public RBGLSprite {
 public:
  bool CollidingWith(const fw::Ref<RBGLSprite>& other) override {
    const bool met = RBGLSprite::CollidingWith(other);
    if (log) log->push_back({this, other.get(), met});
    return met;
  }
  std::vector<std::tuple<RBGLSprite*, RBGLSprite*, bool>>* log = nullptr;
};

// Whether the pass shares its work with its second thread: never, always,
// or from the sizes it ships with.
enum class Sharing { kNever, kAlways, kShipped };

// Sets how the pass shares its work, and puts it back when done.
class SharingAs {
 public:
  explicit SharingAs(Sharing sharing) : shipped_(private_pair_passTestPeer::private_sharing()) {
    if (sharing == Sharing::kNever) private_pair_passTestPeer::private_set_sharing({SIZE_MAX, SIZE_MAX});
    if (sharing == Sharing::kAlways) private_pair_passTestPeer::private_set_sharing({0, 0});
  }
  SharingAs(const SharingAs&) = delete;
  SharingAs& operator=(const SharingAs&) = delete;
  ~SharingAs() { private_pair_passTestPeer::private_set_sharing(shipped_); }

 private:
  private_pair_pass::Sharing shipped_;
};

// What a handler of the view's Collision does to the crowd after its n-th
// event: to a sprite picked from the pair, which is mostly one of a later
// pair of the same pass.
using Change = std::function<void(std::vector<fw::Ref<Logged>>& crowd, RBGLSpriteView& view, std::size_t picked,
                                  int n)>;

// A crowd of `count` bug-sized crosses packed as densely as the benchmark's
// (each meets about ten others), stepped four times with `change` in the
// Collision handler: every test asked with its answer, every event, and
// what each step threw, in order, as the sprites' numbers.
std::vector<std::string> StepCrowd(int count, Sharing sharing, const Change& change) {
  const SharingAs as(sharing);
  auto cross = fw::New<fw::Picture>(24, 24);
  cross->Graphics()->SetForeColor(fw::Color::RGB(10, 10, 10));
  cross->Graphics()->FillRectangle(6, 0, 12, 24);
  cross->Graphics()->FillRectangle(0, 8, 24, 8);
  const double side = std::sqrt(count * 120.0);
  auto view = fw::New<RBGLSpriteView>(static_cast<int64_t>(side), static_cast<int64_t>(side));
  std::mt19937 rng(static_cast<unsigned>(count));
  std::uniform_real_distribution<double> xs(0, side), turns(-3, 3), scales(0.6, 1.5);
  std::vector<fw::Ref<Logged>> crowd;
  std::map<const RBGLSprite*, int> number;
  std::vector<std::tuple<RBGLSprite*, RBGLSprite*, bool>> asked;
  for (int i = 0; i < count; ++i) {
    auto s = fw::New<Logged>();
    s->SetImage(cross, false);
    s->SetCentered(true);
    s->X = xs(rng), s->Y = xs(rng);
    s->Orientation = i % 3 ? turns(rng) : 0.0;
    if (i % 4 == 0) s->SetScale(scales(rng));
    s->SetGroup(i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : -1);
    s->log = &asked;
    Logged* raw = s.get();
    s->NextFrame = [raw, side](double) { raw->X = std::fmod(raw->X + 3.5, side); };
    number[s.get()] = i;
    view->Attach(s);
    crowd.push_back(s);
  }
  std::vector<std::string> log;
  int events = 0;
  view->Collision = [&](const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b) {
    log.push_back("event " + std::to_string(number[a.get()]) + " " + std::to_string(number[b.get()]));
    const auto picked = static_cast<std::size_t>(number[a.get()] * 31 + number[b.get()] * 7) % crowd.size();
    if (change) change(crowd, *view, picked, ++events);
  };
  for (int step = 0; step < 4; ++step) {
    asked.clear();
    try {
      view->Update(0.016);
    } catch (const fw::RuntimeException& e) {
      log.push_back(std::string("threw ") + e.what());
    }
    for (const auto& [a, b, met] : asked)
      log.push_back("asked " + std::to_string(number[a]) + " " + std::to_string(number[b]) + (met ? " met" : ""));
    log.push_back("step " + std::to_string(step));
  }
  return log;
}

// A pass that shares its work with a second thread raises what a pass on
// one thread raises, in the same order: every test, every answer, every
// event, on crowds below, around and above the sizes from which it shares,
// while handlers move, turn, reshape, detach, close and let go of sprites
// the pass has still to ask about, or throw.
TEST(SpriteCollisionPass, APassSharedWithASecondThreadRaisesWhatAPassOnOneThreadRaises) {
  auto solid = fw::New<fw::Picture>(30, 6, 32);
  solid->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  solid->Graphics()->FillRectangle(0, 0, 30, 6);
  const struct Case {
    const char* name;
    Change change;
  } cases[] = {
      {"nothing", nullptr},
      {"moves and turns",
       [](auto& crowd, auto&, std::size_t picked, int n) {
         if (n % 5 == 0) crowd[picked]->X = crowd[picked]->X + 30;
         if (n % 7 == 0) crowd[picked]->Orientation = crowd[picked]->Orientation + 0.5;
       }},
      {"new pictures and masks",
       [&solid](auto& crowd, auto&, std::size_t picked, int n) {
         if (n % 9 == 0) crowd[picked]->SetImage(solid);
         if (n % 13 == 0) crowd[picked]->SetCollisionMask(solid);
       }},
      {"new pictures of many boxes, let go at once",
       [](auto& crowd, auto&, std::size_t picked, int n) {
         // Dots: a trace longer than the pass keeps sorted, which only the
         // sprite's shape holds once the picture is gone.
         if (n % 25 == 0) {
           auto dots = fw::New<fw::Picture>(24, 24, 32);
           dots->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
           for (int y = n % 3; y < 24; y += 4)
             for (int x = 0; x < 24; x += 4) dots->Graphics()->FillRectangle(x, y, 2, 2);
           crowd[picked]->SetImage(dots);
         }
       }},
      {"detaches and closes",
       [](auto& crowd, auto& view, std::size_t picked, int n) {
         if (n % 11 == 0) view.Remove(crowd[picked]);
         if (n % 17 == 0) crowd[picked]->Close();
       }},
      {"lets go",
       [](auto& crowd, auto& view, std::size_t picked, int n) {
         // The last hold but the pass's on a sprite it has still to ask.
         if (n % 3 == 0 && crowd.size() > 2) {
           view.Remove(crowd[picked]);
           crowd.erase(crowd.begin() + static_cast<std::ptrdiff_t>(picked));
         }
       }},
      {"throws",
       [](auto&, auto&, std::size_t, int n) {
         if (n % 250 == 0) throw fw::RuntimeException("handler " + std::to_string(n));
       }},
  };
  for (const int count : {40, 300, 900, 1100, 2500}) {
    for (const Case& c : cases) {
      const std::vector<std::string> alone = StepCrowd(count, Sharing::kNever, c.change);
      if (!c.change) {
        ASSERT_GT(std::count_if(alone.begin(), alone.end(), [](const std::string& l) { return l.ends_with("met"); }),
                  4 * count)
            << count << " sprites: not packed";
      }
      for (const Sharing sharing : {Sharing::kAlways, Sharing::kShipped}) {
        const std::vector<std::string> shared = StepCrowd(count, sharing, c.change);
        ASSERT_EQ(shared.size(), alone.size()) << count << " sprites, " << c.name;
        for (std::size_t k = 0; k < alone.size(); ++k)
          ASSERT_EQ(shared[k], alone[k]) << count << " sprites, " << c.name << ", line " << k;
      }
    }
  }
}

}  // namespace sharing
