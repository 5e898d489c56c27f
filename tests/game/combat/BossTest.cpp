// The boss: construction from its element, the 0.1 s shield, the red flash,
// damage stages with dust, death, and spawning in turn from its factories.

#include "../content/ContentFixture.h"

#include "game/combat/Boss.h"
#include "game/enemies/BugFactory.h"

#include "sprites/RBGLSpriteView.h"

#include <cmath>

namespace ContentTest {
namespace {

// Time moves only where a test moves it: view->RunTime decides whether the shield lets a hit
// through, while the argument of Update drives the flash, the fade and the dust. A hit can so be
// timed without any animation moving on.
class BossTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    LoadBugs();
    WritePicture("boss/a.png", 40, 20, 0x400000);
    WritePicture("boss/d1.png", 40, 20, 0x500000);
    WritePicture("boss/d2.png", 40, 20, 0x600000);
    WritePicture("boss/x.png", 40, 20, 0x700000);
    WritePicture("miscellaneous/dust.png", 4, 4, 0xFFFFFF);
    view = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
  }
  void TearDown() override {
    view->Clear();
    ContentFixture::TearDown();
  }

  // The boss is attached before any test hits it, because the shield is timed by the view's run
  // time and the dust lands in the view. The step of 0 s uses up no time.
  fw::Ref<Veltane::Boss> Make(const std::string& inner) {
    auto boss = fw::New<Veltane::Boss>(Element("<boss>" + inner + "</boss>"));
    view->Attach(boss);
    boss->Update(0.0);
    return boss;
  }

  // The health is left to the caller. With death false there is no "death" sequence, and a killed
  // boss fades away instead.
  static std::string Stages(bool death) {
    return std::string(R"(<sequence name="appear"><frame file="boss/a.png"/></sequence>
                          <sequence name="damage1"><frame file="boss/d1.png"/></sequence>
                          <sequence name="damage2"><frame file="boss/d2.png"/></sequence>)") +
           (death ? R"(<sequence name="death"><frame file="boss/x.png"/></sequence>)" : "");
  }

  // Hits at run times 0.2 s apart, so that none falls within the shield.
  void HitLater(const fw::Ref<Veltane::Boss>& boss, double damage) {
    view->RunTime += 0.2;
    boss->Hurt(damage);
  }

  fw::Ref<RBGLSprites::RBGLSpriteView> view;
};

TEST_F(BossTest, DefaultsOfASmallElement) {
  auto boss = Make(R"(<name>Queen</name><health>300</health>
                      <sequence name="appear" loop="true"><frame file="boss/a.png"/></sequence>
                      <spawnbugs name="ant"/>)");
  EXPECT_EQ(boss->Name, "Queen");
  EXPECT_EQ(boss->points, 10000);
  EXPECT_EQ(boss->X, 0);
  EXPECT_EQ(boss->Y, 0);
  EXPECT_EQ(boss->MaxHealth, 300);
  EXPECT_EQ(boss->health, 300);
  EXPECT_EQ(boss->DamageLevels(), 0);
  EXPECT_EQ(boss->Group(), 1);
  EXPECT_EQ(boss->Priority, -2.0);
  EXPECT_FALSE(boss->Centered());
  EXPECT_EQ(boss->TintFrom(), RBGL::RBGLColor(255, 255, 255, 255));
  EXPECT_EQ(boss->TintTo(), RBGL::RBGLColor(127, 127, 127, 255));
  ASSERT_EQ(boss->factories.size(), 1u);
  ASSERT_TRUE(boss->Sequence());
  EXPECT_TRUE(boss->Sequence()->IsPlaying());
  // No damage stage is ever shown.
  HitLater(boss, 250);
  EXPECT_EQ(boss->DamageLevel(), 0);
}

TEST_F(BossTest, StagesCountOnlyAnUnbrokenRunAndColoursReadBothWays) {
  auto boss = Make(R"(<health>10</health><position x="5" y="7"/><points>12</points>
                      <dust-tint from="&amp;hFF0000" to="255"/>
                      <sequence name="damage1"><frame file="boss/d1.png"/></sequence>
                      <sequence name="damage2"><frame file="boss/d2.png"/></sequence>
                      <sequence name="damage4"><frame file="boss/d2.png"/></sequence>)");
  // The count stops at the gap where "damage3" would be, so "damage4" is not reached.
  EXPECT_EQ(boss->DamageLevels(), 2);
  EXPECT_EQ(boss->X, 5);
  EXPECT_EQ(boss->Y, 7);
  EXPECT_EQ(boss->points, 12);
  // The colour is one packed number with red in the high byte: hexadecimal FF0000 is pure red, and
  // decimal 255 fills only the low byte, blue.
  EXPECT_EQ(boss->TintFrom(), RBGL::RBGLColor(255, 0, 0, 255));
  EXPECT_EQ(boss->TintTo(), RBGL::RBGLColor(0, 0, 255, 255));
  // Without "appear" it stands showing its first picture.
  ASSERT_TRUE(boss->Image());
  EXPECT_EQ(boss->Image()->Width(), 40);
}

TEST_F(BossTest, DustColoursReadEveryNumberForm) {
  // The "&amp;" is just the XML escape of "&", which with h, o or b picks the base. &o77 is 7 * 8
  // + 7 = 63 and &b1111 is 15, both in the blue byte; text that is no number reads as 0, black.
  struct Case {
    const char* text;
    RBGL::RBGLColor colour;
  } cases[] = {{"16711680", RBGL::RBGLColor(255, 0, 0, 255)},  {"&amp;hFF00", RBGL::RBGLColor(0, 255, 0, 255)},
               {"&amp;H0000ff", RBGL::RBGLColor(0, 0, 255, 255)}, {"&amp;o77", RBGL::RBGLColor(0, 0, 63, 255)},
               {"&amp;b1111", RBGL::RBGLColor(0, 0, 15, 255)},    {"rubbish", RBGL::RBGLColor(0, 0, 0, 255)}};
  for (const Case& c : cases) {
    auto boss = fw::New<Veltane::Boss>(Element(std::string("<boss><dust-tint from=\"") + c.text + "\"/></boss>"));
    EXPECT_EQ(boss->TintFrom(), c.colour) << c.text;
    EXPECT_EQ(boss->TintTo(), RBGL::RBGLColor(127, 127, 127, 255)) << c.text;
  }
}

TEST_F(BossTest, ShieldOfATenthOfASecond) {
  auto boss = Make(Stages(true) + "<health>100</health>");
  struct Case {
    double runTime;
    double health;
  } cases[] = {{0.05, 100}, {0.1, 100}, {0.5, 90}, {0.55, 90}, {0.6, 90}, {0.61, 80}};
  // The shield also covers the start, from run time 0, and a hit at its very end, 0.1, still
  // fails. The hit at 0.5 lands and shields until 0.6. The one at 0.61 lands although 0.55 and 0.6
  // were tried just before, so a refused hit does not renew the shield.
  for (const Case& c : cases) {
    view->RunTime = c.runTime;
    boss->Hurt(10);
    EXPECT_DOUBLE_EQ(boss->health, c.health) << c.runTime;
  }
  EXPECT_EQ(boss->Tint(), RBGL::RBGLColor(255, 0, 0, 255));
  // The flash wears off through the boss's own steps: no longer pure red after 0.5 s, and plain
  // white after 1 s.
  boss->Update(0.5);
  EXPECT_NE(boss->Tint(), RBGL::RBGLColor(255, 0, 0, 255));
  boss->Update(0.5);
  EXPECT_EQ(boss->Tint(), RBGL::RBGLColor(255, 255, 255, 255));
}

TEST_F(BossTest, StagesDustAndDeath) {
  // Two stages split 300 health into thirds: the first shows at 200 left, the second at 100, the
  // boundary included. Hits that stay within a third, such as those to 250 and 150, change no
  // stage and raise no dust.
  auto boss = Make(Stages(true) + "<health>300</health>");
  auto d1 = boss->sequences.Find("damage1");
  auto d2 = boss->sequences.Find("damage2");
  auto death = boss->sequences.Find("death");
  const int64_t before = view->SpriteCount();
  HitLater(boss, 50);
  EXPECT_EQ(view->SpriteCount(), before);
  HitLater(boss, 50);  // 200: first stage
  EXPECT_EQ(boss->Sequence()->Compare(*d1), 0);
  EXPECT_EQ(view->SpriteCount(), before + 20);
  HitLater(boss, 50);
  HitLater(boss, 50);  // 100: second stage
  EXPECT_EQ(boss->Sequence()->Compare(*d2), 0);
  EXPECT_EQ(view->SpriteCount(), before + 40);
  HitLater(boss, 50);
  EXPECT_FALSE(boss->Dead);
  HitLater(boss, 60);  // -10: death
  EXPECT_DOUBLE_EQ(boss->health, -10);
  EXPECT_TRUE(boss->Dead);
  EXPECT_EQ(boss->Group(), 0);
  EXPECT_EQ(boss->Sequence()->Compare(*death), 0);
  // Each stage raised 20 dust sprites and death adds 39 more, which makes the 79 checked below
  // after a further hit.
  EXPECT_EQ(view->SpriteCount(), before + 40 + 39);
  HitLater(boss, 50);  // a dead boss takes no more hits
  EXPECT_DOUBLE_EQ(boss->health, -10);
  EXPECT_EQ(view->SpriteCount(), before + 79);
  // With its "death" animation it stays.
  boss->Update(3.0);
  EXPECT_EQ(boss->View(), view);
}

TEST_F(BossTest, OneBigHitShowsOnlyTheLastStageAndWithoutDeathItFades) {
  auto boss = Make(Stages(false) + "<health>300</health>");
  const int64_t before = view->SpriteCount();
  // 300 - 250 leaves 50, past both 200 and 100 in one hit: the first stage is skipped, and there
  // is one burst of 20, not two.
  HitLater(boss, 250);
  EXPECT_EQ(boss->Sequence()->Compare(*boss->sequences.Find("damage2")), 0);
  EXPECT_EQ(view->SpriteCount(), before + 20);
  HitLater(boss, 100);
  EXPECT_TRUE(boss->Dead);
  // Without a "death" sequence the boss fades over 2 s, half gone after 1 s, and then leaves the
  // view by itself.
  boss->Update(1.0);
  EXPECT_NEAR(boss->Opacity, 0.5, 1e-9);
  boss->Update(1.0);
  EXPECT_FALSE(boss->View());
}

TEST_F(BossTest, NoHealthMeansNoStagesAndDeathAtTheFirstHit) {
  auto boss = Make(Stages(true));
  // With no health given there is nothing to take a share of; the stage must still read 0, and the
  // health must stay finite after the hit.
  EXPECT_EQ(boss->DamageLevel(), 0);
  HitLater(boss, 1);
  EXPECT_TRUE(boss->Dead);
  EXPECT_TRUE(std::isfinite(boss->health));
  EXPECT_EQ(boss->Sequence()->Compare(*boss->sequences.Find("death")), 0);
}

TEST_F(BossTest, DustFollowsTheDrawsInOrder) {
  auto boss = Make(Stages(true) + R"(<health>200</health><position x="100" y="50"/>
                                     <dust-tint from="0" to="&amp;hFFFFFF"/>)");
  const int64_t before = view->SpriteCount();
  // The place comes from draws scaled to the boss's 40 x 20 picture: 100 + 0.5 * 40 = 120 across
  // and 50 + 0.25 * 20 = 55 down. Drawing in another order would change the values checked below.
  draws = {0.5, 0.25, 0.5, 0.75, 0.5, 0.25};
  view->RunTime = 0.5;
  boss->Hurt(150);  // 50 of 200 left with two stages: the first dust burst
  ASSERT_EQ(view->SpriteCount(), before + 20);
  fw::Ref<RBGLSprites::RBGLSprite> dust;
  for (const auto& s : view->FindSprites(0, 0, 800, 600)) {
    if (s != boss && s->Tint() != RBGL::RBGLColor(255, 255, 255, 255) && std::abs(s->X - 120) < 1e-9) dust = s;
  }
  ASSERT_TRUE(dust);
  EXPECT_EQ(dust->Tint(), RBGL::RBGLColor(0, 0, 0, 255).Blend(RBGL::RBGLColor(255, 255, 255, 255), 0.5, false));
  EXPECT_NEAR(dust->Scale(), 1.25, 1e-9);
  EXPECT_NEAR(dust->Opacity, 0.75, 1e-9);
  EXPECT_NEAR(dust->Y, 55, 1e-9);
  EXPECT_EQ(dust->Priority, 2.0);
  EXPECT_TRUE(dust->Centered());
  dust->Update(1.0);  // halfway through its 2 s swell
  // The scale grows by 2.75 over the 2 s, so one second adds half of it: 1.25 + 1.375 = 2.625.
  EXPECT_NEAR(dust->Scale(), 1.25 + (2.0 + 0.75) / 2, 1e-9);
}

TEST_F(BossTest, SpawningInTurnFromOffsetFactories) {
  auto boss = fw::New<Veltane::Boss>(Element(R"(<boss><position x="300" y="100"/>
      <spawnbugs name="ant" count="9" startTime="0" periodFrom="0" periodTo="0" x="10" y="20"/>
      <spawnbugs name="moth" count="9" startTime="0" periodFrom="0" periodTo="0"/>
      <spawnbugs name="ant" count="9" startTime="0" periodFrom="0" periodTo="0"/></boss>)"));
  ASSERT_EQ(boss->factories.size(), 3u);
  EXPECT_EQ(boss->factories[0]->x, 310);
  EXPECT_EQ(boss->factories[0]->y, 120);
  EXPECT_EQ(boss->factories[1]->x, 300);
  // Outside a view nothing spawns, and the turn does not move on: the index stays 0.
  EXPECT_FALSE(boss->SpawnBug(1.0));
  EXPECT_EQ(boss->Index(), 0);
  view->Attach(boss);
  // The index counts factories from 1 and names the one that spawned last; after the third the
  // turn goes back to the first. With periods of 0 each factory is ready on every call, even at
  // the same run time.
  const int expected[] = {1, 2, 3, 1, 2};
  for (int which : expected) {
    EXPECT_TRUE(boss->SpawnBug(1.0));
    EXPECT_EQ(boss->Index(), which);
  }
  // Five spawns over three factories: the first two gave two bugs each, 9 - 2 = 7, and the third
  // gave one.
  EXPECT_EQ(boss->factories[0]->Count(), 7);
  EXPECT_EQ(boss->factories[1]->Count(), 7);
  EXPECT_EQ(boss->factories[2]->Count(), 8);
  auto lonely = Make("<health>5</health>");
  EXPECT_FALSE(lonely->SpawnBug(1.0));

  // A boss at the edge of the integers offsets its factories up to the
  // limits, never past them.
  auto far = fw::New<Veltane::Boss>(Element(R"(<boss><position x="9223372036854775807" y="-9223372036854775808"/>
      <spawnbugs name="ant" x="10" y="-20"/></boss>)"));
  ASSERT_EQ(far->factories.size(), 1u);
  // 10 is added to INT64_MAX and -20 to INT64_MIN here; a plain signed sum would overflow, which
  // C++ leaves undefined.
  EXPECT_EQ(far->factories[0]->x, INT64_MAX);
  EXPECT_EQ(far->factories[0]->y, INT64_MIN);
}

}  // namespace
}  // namespace ContentTest
