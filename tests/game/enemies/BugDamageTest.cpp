/*
 * Bugs are hit through Hurt, Burn, Poison and Capture, and the tests follow what comes of it. A
 * hit takes health and starts a tint flash; one that leaves no health also starts a death with its
 * own awards, look, movement and closing time. The awards are read from screen->events, and the
 * splats, smears and smoke from the screen's sorted sprites. Fading, falling and closing advance
 * through Step. Where a colour must be exact, random numbers are queued in draws just before the
 * hit that uses them.
 */
#include "EnemiesFixture.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "game/enemies/BugHover.h"
#include "game/enemies/Smear.h"
#include "game/enemies/Smoke.h"
#include "game/enemies/Splat.h"

#include "rbgl/RBGLColor.h"

#include <cmath>
#include <functional>
#include <map>

namespace EnemiesTest {
namespace {

using Veltane::Bug;

RBGL::RBGLColor Opaque(uint32_t rgb) { return RBGL::RBGLColor(fw::Color(rgb)); }

class BugDamageTest : public EnemiesFixture {
 protected:
  void SetUp() override {
    EnemiesFixture::SetUp();
    LoadScript(Kind("ant", "crawl") + Kind("moth", "hover") + "<bug><name>frail</name><health>0</health></bug>");
    // Paused, bugs hold still, so the frames show only their dying.
    screen->paused = true;
  }

  // Picks the sprites of one type by a cast that gives null for the others. A sprite that is
  // listed but whose view is not this screen is left out. The result holds references, so the
  // sprites outlive their removal from the screen for as long as the caller keeps it.
  template <class T>
  std::vector<fw::Ref<T>> AttachedOf() const {
    std::vector<fw::Ref<T>> found;
    for (const auto& sprite : RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen))
      if (auto s = sprite.As<T>(); s && s->View().get() == screen.get()) found.push_back(s);
    return found;
  }
};

TEST_F(BugDamageTest, TheFourDeaths) {
  struct Case {
    const char* what;
    std::function<void(Bug&, double)> hit;
    uint32_t flash;
    std::vector<std::string> events;
    bool burning;
    std::size_t effectsAtOnce;
    int puffsMin, puffsMax;
    double closesAfter;
  } cases[] = {
      {"splatted", [](Bug& b, double d) { b.Hurt(d); }, 0xFF0000, {"powerup ant", "kill ant"}, false, 2, 0, 0, 4.0},
      {"burned", [](Bug& b, double d) { b.Burn(d); }, 0xFF0000, {"powerup ant", "kill ant"}, true, 0, 45, 55, 3.0},
      {"poisoned", [](Bug& b, double d) { b.Poison(d); }, 0x7FFF7F, {"powerup ant", "kill ant"}, true, 0, 13, 17,
       3.0},
      {"captured", [](Bug& b, double d) { b.Capture(d); }, 0xFF0000, {"capture ant"}, false, 0, 0, 0, 0.3},
  };
  // An ant starts with 3 health: a hit of 1 leaves 2, and a hit of 2 then leaves exactly 0, which
  // is already death. Poison sets burning as fire does but smokes less, with about 15 puffs in its
  // 3 seconds against about 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->events.clear();
    const fw::Ref<Bug> bug = Spawn("ant");
    bug->X = 500;
    bug->Y = 300;
    Step(1, 0.05);
    // Counted before the hits, so that the difference below is only what the death adds: a splat
    // and a smear for Hurt, nothing for the other three.
    const std::size_t before = RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen).size();

    // A hit that leaves health only flashes.
    c.hit(*bug, 1.0);
    EXPECT_EQ(bug->health, 2.0);
    EXPECT_EQ(bug->Tint(), Opaque(c.flash));
    EXPECT_FALSE(bug->dead);
    EXPECT_TRUE(screen->events.empty());

    // Damage equal to what is left kills; the awards come at once.
    c.hit(*bug, 2.0);
    EXPECT_EQ(bug->health, 0.0);
    EXPECT_TRUE(bug->dead);
    EXPECT_EQ(bug->Group(), 0);
    EXPECT_FALSE(bug->behaviour);
    EXPECT_EQ(bug->burning, c.burning);
    EXPECT_EQ(screen->events, c.events);
    EXPECT_EQ(RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen).size() - before, c.effectsAtOnce);

    // Further hits change nothing.
    c.hit(*bug, 5.0);
    EXPECT_EQ(bug->health, 0.0);
    EXPECT_EQ(screen->events.size(), c.events.size());

    // Held, so that no two puffs can share an address.
    std::map<Veltane::Smoke*, fw::Ref<Veltane::Smoke>> puffs;
    double t = 0.0;
    // The limit of 10 seconds ends the loop for a bug that never closes; the time check below then
    // fails.
    while (Attached(bug) && t < 10.0) {
      Step(1, 0.05);
      t += 0.05;
      for (const auto& smoke : AttachedOf<Veltane::Smoke>()) puffs[smoke.get()] = smoke;
    }
    EXPECT_NEAR(t, c.closesAfter, 0.11);
    EXPECT_GE(static_cast<int>(puffs.size()), c.puffsMin);
    EXPECT_LE(static_cast<int>(puffs.size()), c.puffsMax);
    // Five more seconds for the last puffs to go. A puff still attached would be counted in the
    // next case, as the poisoned bug follows the burned one.
    Step(100, 0.05);
  }
}

TEST_F(BugDamageTest, DeathsLookAndMoveTheirOwnWay) {
  // Splatted: the flash goes on fading; the body falls slowly.
  const fw::Ref<Bug> splat = Spawn("ant");
  Step(1, 0.05);
  splat->Hurt(10);
  Step(10, 0.05);
  // Half a second into the fade from red to white, green and blue have risen equally.
  EXPECT_EQ(splat->Tint().Blue(), splat->Tint().Green());
  EXPECT_GT(splat->Tint().Green(), 0);
  EXPECT_EQ(splat->Sequence()->Compare(splat->Sequences()->death), 0);
  EXPECT_EQ(splat->Opacity, 1.0);
  // This makes 42 steps, or 2.1 seconds since the hit, just past the start of the fade.
  Step(32, 0.05);
  EXPECT_LT(splat->Opacity, 1.0) << "fading from 2 s";

  // Burned: black within half a second, turned by 5 radians over 3 s, falling fast.
  const fw::Ref<Bug> burn = Spawn("ant");
  Step(1, 0.05);
  const double start = burn->Orientation;
  const double y = burn->Y;
  burn->Burn(10);
  Step(11, 0.05);
  EXPECT_EQ(burn->Tint(), Opaque(0x000000));
  // The turn is steady, so 11 steps of 0.05 give 5 * 0.55 / 3, about 0.92 radians. Only its size
  // is compared, not its direction.
  EXPECT_NEAR(std::abs(burn->Orientation - start), 5.0 * 0.55 / 3.0, 1e-6);
  EXPECT_GT(burn->vy, 200.0);
  EXPECT_GT(burn->Y, y);

  // Poisoned: green.
  const fw::Ref<Bug> poison = Spawn("ant");
  Step(1, 0.05);
  poison->Poison(10);
  Step(11, 0.05);
  EXPECT_EQ(poison->Tint(), Opaque(0x00FF00));
  EXPECT_GT(poison->vy, 200.0);

  // Captured: a spinning flight to the capture spot, closed on arrival.
  const fw::Ref<Bug> caught = Spawn("ant");
  Step(1, 0.05);
  const double o = caught->Orientation;
  caught->Capture(10);
  Step(3, 0.05);
  // Three steps are 0.15 of the flight's 0.3 seconds, hence half of the full spin of 31.4159
  // radians. The four steps after them pass the end.
  EXPECT_NEAR(caught->Orientation - o, 31.4159 / 2, 1e-6);
  Step(4, 0.05);
  EXPECT_FALSE(Attached(caught));
  EXPECT_NEAR(caught->X, 40.0, 1e-9);
  EXPECT_NEAR(caught->Y, 560.0, 1e-9);
}

TEST_F(BugDamageTest, ASecondFlashStartsAFreshSecond) {
  const fw::Ref<Bug> bug = Spawn("ant");
  Step(1, 0.05);
  bug->Hurt(0.5);
  Step(10, 0.05);
  bug->Poison(0.5);
  EXPECT_EQ(bug->Tint(), Opaque(0x7FFF7F));
  // A full second has now passed since the first hit but only half a second since the second. A
  // flash that kept the first one's clock would already be white here.
  Step(10, 0.05);
  EXPECT_NE(bug->Tint(), Opaque(0xFFFFFF));
  Step(12, 0.05);
  EXPECT_EQ(bug->Tint(), Opaque(0xFFFFFF));
  EXPECT_EQ(bug->health, 2.0);
}

TEST_F(BugDamageTest, TheSplatAndSmearShareOneGoreColour) {
  const fw::Ref<Bug> bug = Spawn("ant");
  Step(1, 0.05);
  draws = {0.5, 0.5};
  bug->Hurt(10);
  const auto splats = AttachedOf<Veltane::Splat>();
  const auto smears = AttachedOf<Veltane::Smear>();
  ASSERT_EQ(splats.size(), 1U);
  ASSERT_EQ(smears.size(), 1U);
  // With both draws at 0.5, red lands halfway between 0 and 255 and green halfway between 128 and
  // 255, both rounded down.
  EXPECT_EQ(splats[0]->Tint(), RBGL::RBGLColor(127, 191, 0, 255));
  EXPECT_EQ(smears[0]->Tint(), splats[0]->Tint());
  EXPECT_EQ(smears[0]->bug, bug);

  for (int k = 0; k < 20; ++k) {
    const fw::Ref<Bug> other = Spawn("ant");
    other->Hurt(10);
    const RBGL::RBGLColor gore = AttachedOf<Veltane::Splat>().back()->Tint();
    EXPECT_EQ(gore.Blue(), 0);
    EXPECT_GE(gore.Green(), 128);
    EXPECT_EQ(gore.Alpha(), 255);
  }
}

TEST_F(BugDamageTest, AKindWithNoHealthDiesAtItsFirstHit) {
  const fw::Ref<Bug> bug = Spawn("frail");
  // Damage of 0 is enough, because death depends on the health left after the hit and not on the
  // amount taken.
  bug->Hurt(0.0);
  EXPECT_TRUE(bug->dead);
  EXPECT_EQ(screen->events, (std::vector<std::string>{"powerup frail", "kill frail"}));
}

TEST_F(BugDamageTest, AHoveringBugLetsGoOfItsBehaviourWhenItDies) {
  const fw::Ref<Bug> bug = Spawn("moth");
  ASSERT_TRUE(bug->behaviour);
  // A weak reference, since a strong one would itself keep the behaviour alive. When it turns nil,
  // the dying bug was the last owner.
  const fw::WeakRef<Veltane::BugBehaviour> behaviour(bug->behaviour);
  bug->Burn(10);
  EXPECT_FALSE(bug->behaviour);
  EXPECT_TRUE(behaviour.IsNil());
  screen->paused = false;
  // A dead bug goes on being updated with no behaviour set, and it must still fall.
  Step(10, 0.05);
  EXPECT_GT(bug->vy, 0.0);
}

TEST_F(BugDamageTest, TimerTagsOtherThanTheDeathsEndTheirTimer) {
  const fw::Ref<Bug> bug = Spawn("ant");
  EXPECT_FALSE(bug->Event_Action(fw::Variant("sparkle")));
  EXPECT_FALSE(bug->Event_Action(fw::Variant(int64_t{3})));
  EXPECT_FALSE(bug->Event_Action(fw::Variant()));
}

}  // namespace
}  // namespace EnemiesTest
