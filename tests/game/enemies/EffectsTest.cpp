/*
 * Checks the three effects that go with a bug, Splat, Smear and Smoke: where they start, how they
 * change from frame to frame, in what order they draw and when they leave the view. The tests
 * build effects from the bug that SetUp places, attach them to the fixture's screen and advance
 * them with Step. Frames last 0.05 seconds, so twenty make one second and the expected values can
 * be worked out by hand. The last two tests withhold the bug's picture or the effects' own, and
 * expect an attached effect to end as usual while showing nothing.
 */
#include "EnemiesFixture.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "game/content/Images.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/EffectLayers.h"
#include "game/enemies/Smear.h"
#include "game/enemies/Smoke.h"
#include "game/enemies/Splat.h"

#include "rbgl/RBGLColor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace EnemiesTest {
namespace {

using Veltane::Bug;

// Tests start with one visible ant at a known place, held in bug, and with a ghost kind in the
// catalogue that has no sequence and therefore no picture.
class EffectsTest : public EnemiesFixture {
 protected:
  void SetUp() override {
    EnemiesFixture::SetUp();
    LoadScript(Kind("ant", "crawl") + "<bug><name>ghost</name><attack-pattern>crawl</attack-pattern></bug>");
    // Pausing the host keeps the bug at the place set below while frames are stepped; the effects
    // run on regardless.
    screen->paused = true;
    bug = Spawn("ant");
    bug->X = 500;
    bug->Y = 300;
    bug->Orientation = 0.3;
    // One frame shows the bug's first picture (40 pixels wide).
    Step(1, 0.05);
    // The expected scales derive from this width. A failed assertion in SetUp keeps the test body
    // from running on wrong numbers.
    ASSERT_EQ(bug->Width(), 40);
  }

  fw::Ref<Bug> bug;
};

TEST_F(EffectsTest, ASplatFadesOverFiveSeconds) {
  const auto splat = fw::New<Veltane::Splat>(bug, fw::Color(0x123456));
  EXPECT_EQ(splat->X, 500.0);
  EXPECT_EQ(splat->Y, 300.0);
  EXPECT_TRUE(splat->Centered());
  EXPECT_EQ(splat->Priority, bug->Priority + Veltane::EffectLayers::kSplat);
  EXPECT_EQ(splat->Orientation, 0.3);
  EXPECT_EQ(splat->ScaleX, 1.0) << "twice the bug's 40 pixels on an 80-pixel picture";
  EXPECT_EQ(splat->ScaleY, 1.0);
  EXPECT_EQ(splat->Tint(), RBGL::RBGLColor(0x12, 0x34, 0x56, 255));
  EXPECT_EQ(splat->Group(), 0);
  // The starting opacity may lie anywhere in this range, so the fade below is measured against the
  // value read here and not against a constant.
  const double opacity = splat->Opacity;
  EXPECT_GE(opacity, 0.75);
  EXPECT_LT(opacity, 1.0);

  // Inert until attached.
  Step(20, 0.05);
  EXPECT_EQ(splat->Opacity, opacity);
  EXPECT_TRUE(splat->Settled);
  screen->Attach(splat);
  // It fades in steps: the opacity changes only at frames where the
  // screen's clock passes a multiple of the step, and is then the fade's
  // value at the next one, never more than a step ahead of an even fade.
  const double step = Veltane::Splat::kFadeStep;
  double last = splat->Opacity;
  int changes = 0;
  // A hundred frames of 0.05 seconds cover the five seconds exactly. At frame 50 the even fade
  // stands at half the starting opacity, and the splat may lie below it by at most one step's
  // share, opacity * step / 5.
  for (int frame = 1; frame <= 100; ++frame) {
    const double before = screen->RunTime;
    Step(1, 0.05);
    ASSERT_TRUE(Attached(splat)) << frame;
    const double even = opacity * (1.0 - frame * 0.05 / 5.0);
    EXPECT_LE(splat->Opacity, even + 1e-9) << frame;
    EXPECT_GE(splat->Opacity, even - opacity * step / 5.0 - 1e-9) << frame;
    // The small subtraction absorbs rounding in the summed clock: a time that lands on a multiple
    // counts as passed only in the following frame, whichever side of it the sum ends up on.
    const bool passed = std::floor(screen->RunTime / step - 1e-9) != std::floor(before / step - 1e-9);
    if (splat->Opacity != last) {
      // The first frame may change the opacity without a multiple being passed, because the splat
      // then goes from its starting value to that of the next multiple.
      EXPECT_TRUE(passed || frame == 1) << frame;
      ++changes;
    }
    last = splat->Opacity;
  }
  EXPECT_GE(changes, 19);
  EXPECT_EQ(splat->Opacity, 0.0) << "it shows nothing by the time it goes";
  Step(1, 0.05);
  EXPECT_FALSE(Attached(splat));
}

// Effects of several kills, made in the order of the kills: the view draws
// every splat, then every smear, then the bugs, then every puff, so the
// picture changes between draws only from one kind to the next; splat and
// smear stay under their bugs and the puffs over them, and bugs of another
// layer stay apart.
TEST_F(EffectsTest, EffectsDrawKindByKindUnderAndOverTheirBugs) {
  const fw::Ref<Bug> other = Spawn("ant");
  const fw::Ref<Bug> flier = Spawn("ant");
  // Both priorities are set from the first bug's, so the two layers don't depend on what Spawn
  // hands out.
  other->Priority = bug->Priority;
  flier->Priority = bug->Priority + 0.5;
  Step(1, 0.05);
  std::vector<fw::Ref<RBGLSprites::RBGLSprite>> splats, smears, smokes;
  // The first bug comes twice, which gives the lower layer three sets of effects around only two
  // bugs.
  for (const fw::Ref<Bug>& b : {bug, other, flier, bug}) {
    splats.push_back(fw::New<Veltane::Splat>(b, fw::Color(0x804000)));
    smears.push_back(fw::New<Veltane::Smear>(b, fw::Color(0x804000)));
    smokes.push_back(fw::New<Veltane::Smoke>(b, fw::Color(0xFFFFFF)));
    screen->Attach(splats.back());
    screen->Attach(smears.back());
    screen->Attach(smokes.back());
  }
  Step(1, 0.05);
  std::string order;
  for (const fw::Ref<RBGLSprites::RBGLSprite>& s : RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen)) {
    if (std::find(splats.begin(), splats.end(), s) != splats.end()) order += 'p';
    else if (std::find(smears.begin(), smears.end(), s) != smears.end()) order += 'm';
    else if (std::find(smokes.begin(), smokes.end(), s) != smokes.end()) order += 's';
    else if (s == flier) order += 'F';
    else if (s == bug || s == other) order += 'B';
  }
  // Three kills of the lower layer, one of the flier's (half a layer up).
  EXPECT_EQ(order, "pppmmmpmBBsssFs");
}

TEST_F(EffectsTest, ASmearFollowsItsBugWhileItStretchesAndFades) {
  const auto smear = fw::New<Veltane::Smear>(bug, fw::Color(0x00FF00));
  EXPECT_EQ(smear->bug, bug);
  EXPECT_FALSE(smear->Centered());
  EXPECT_EQ(smear->OffsetX(), -30.0);
  EXPECT_EQ(smear->OffsetY(), -60.0);
  EXPECT_EQ(smear->ScaleX, 0.5) << "0.8 of 40 pixels on a 64-pixel picture";
  EXPECT_EQ(smear->ScaleY, 0.1);
  EXPECT_EQ(smear->Opacity, 1.0);
  screen->Attach(smear);
  Step(40, 0.05);
  // Two seconds bring the smear halfway: opacity falls from 1 to 0.5, the vertical scale gains
  // 1.45 on 0.1, and the offset moves from -60 by another -15.
  EXPECT_NEAR(smear->Opacity, 0.5, 1e-9);
  EXPECT_NEAR(smear->ScaleY, 1.55, 1e-9);
  EXPECT_NEAR(smear->OffsetY(), -75.0, 1e-9);
  EXPECT_EQ(smear->ScaleX, 0.5);

  bug->X = 123;
  bug->Y = 456;
  Step(1, 0.05);
  EXPECT_EQ(smear->X, 123.0);
  EXPECT_EQ(smear->Y, 456.0);
  bug->Close();
  Step(1, 0.05);
  // Moved only after it has closed, so a smear that stopped following at that point would still
  // stand at 123.
  bug->X = 0;
  Step(1, 0.05);
  EXPECT_EQ(smear->X, 0.0) << "it follows the bug object, not the screen";
  // With the 43 frames before, this makes 83 frames or 4.15 seconds, just past the four that half
  // a fade in two seconds implies.
  Step(40, 0.05);
  EXPECT_FALSE(Attached(smear));
}

TEST_F(EffectsTest, ASmokePuffGrowsAndFadesOverTwoSeconds) {
  // Place, angle and size vary from puff to puff, so twenty of them test the ranges; X may stray
  // by half the bug's width, 20 either way. Only the first puff is run through its life.
  for (int k = 0; k < 20; ++k) {
    const auto smoke = fw::New<Veltane::Smoke>(bug, fw::Color::RGB(255, 255, 255, 200));
    EXPECT_GE(smoke->X, 480.0);
    EXPECT_LT(smoke->X, 520.0);
    EXPECT_EQ(smoke->Y, 300.0);
    EXPECT_EQ(smoke->Priority, bug->Priority + Veltane::EffectLayers::kSmoke);
    EXPECT_EQ(smoke->Tint(), RBGL::RBGLColor(255, 255, 255, 255)) << "alpha of the colour is ignored";
    EXPECT_EQ(smoke->Opacity, 0.75);
    EXPECT_GE(smoke->Orientation, 0.0);
    EXPECT_LT(smoke->Orientation, 2 * 3.14159);
    const double s0 = smoke->Scale();
    EXPECT_GE(s0, 0.1);
    EXPECT_LT(s0, 0.5);
    EXPECT_TRUE(smoke->Centered());
    if (k > 0) continue;
    screen->Attach(smoke);
    Step(20, 0.05);
    // One second is half the life, so the scale is midway between its start and 2: a puff starting
    // at 0.3 would be at 1.15.
    EXPECT_NEAR(smoke->Scale(), (s0 + 2) / 2, 1e-9);
    EXPECT_NEAR(smoke->Opacity, 0.375, 1e-9);
    Step(21, 0.05);
    EXPECT_FALSE(Attached(smoke));
  }
}

TEST_F(EffectsTest, EffectsOfABugWithoutAPictureAreNotShown) {
  const fw::Ref<Bug> ghost = Spawn("ghost");
  Step(1, 0.05);
  ASSERT_FALSE(ghost->Image());
  const auto splat = fw::New<Veltane::Splat>(ghost, fw::Color(0xFF0000));
  const auto smear = fw::New<Veltane::Smear>(ghost, fw::Color(0xFF0000));
  const auto smoke = fw::New<Veltane::Smoke>(ghost, fw::Color(0xFF0000));
  for (const fw::Ref<RBGLSprites::RBGLSprite>& effect : {fw::Ref<RBGLSprites::RBGLSprite>(splat),
                                                         fw::Ref<RBGLSprites::RBGLSprite>(smear),
                                                         fw::Ref<RBGLSprites::RBGLSprite>(smoke)}) {
    EXPECT_FALSE(effect->Image());
    // The scales are ratios of picture widths, and with no picture they must still come out as
    // finite numbers.
    EXPECT_TRUE(std::isfinite(effect->ScaleX) && std::isfinite(effect->ScaleY));
    screen->Attach(effect);
  }
  // 5.05 seconds outlast the splat, the longest-lived of the three.
  Step(101, 0.05);
  EXPECT_FALSE(Attached(splat));
  EXPECT_FALSE(Attached(smear));
  EXPECT_FALSE(Attached(smoke));
}

TEST_F(EffectsTest, AMissingEffectPictureShowsNothing) {
  for (const char* file : {"miscellaneous/splat.png", "miscellaneous/smear.png",
                           "weapons/06-flamethrower/animation/smoke.png"})
    std::filesystem::remove(std::filesystem::path(root) / file);
  // Without this, pictures loaded earlier could still be served although their files are gone.
  Veltane::private_ResetCaches();
  const auto splat = fw::New<Veltane::Splat>(bug, fw::Color(0xFF0000));
  const auto smear = fw::New<Veltane::Smear>(bug, fw::Color(0xFF0000));
  const auto smoke = fw::New<Veltane::Smoke>(bug, fw::Color(0xFF0000));
  EXPECT_FALSE(splat->Image());
  EXPECT_FALSE(smear->Image());
  EXPECT_FALSE(smoke->Image());
  // The bug still has its 40 pixels here; what is lacking is the effect's own width, the divisor.
  EXPECT_TRUE(std::isfinite(splat->ScaleX) && std::isfinite(smear->ScaleX));
  screen->Attach(splat);
  Step(101, 0.05);
  EXPECT_FALSE(Attached(splat));
}

}  // namespace
}  // namespace EnemiesTest
