// The boss and the power-up on a real play screen: the boss's kill is
// awarded once, and a picked-up power-up gives its gifts at once.

#include "../play/PlayFixture.h"

#include "game/combat/Boss.h"
#include "game/combat/Powerup.h"
#include "game/combat/Powerups.h"
#include "game/play/GameScreen.h"
#include "game/screens/Score.h"

namespace {

// Runs a boss and a power-up attached to a real play screen and checks what reaches the score and
// the player's health. The helper builds an element from inline XML for the boss. Each test
// triggers its effect again after it has been granted, so a repeated award or gift would show.
fw::Ref<fw::XmlNode> Element(const std::string& xml) {
  auto document = fw::New<fw::XmlDocument>();
  document->LoadXml(xml);
  return document->DocumentElement();
}

class PlayScreenContent : public PlayTest::PlayFixture {
 protected:
  void SetUp() override {
    PlayTest::PlayFixture::SetUp();
    NewGame();
  }
};

TEST_F(PlayScreenContent, TheBossKillIsAwardedOnce) {
  auto boss = fw::New<Veltane::Boss>(Element(
      R"(<boss><name>Queen</name><health>20</health><points>700</points>
         <sequence name="appear"><frame file="bugs/a.png"/></sequence></boss>)"));
  screen->Attach(boss);
  screen->RunTime = 5.0;
  // With 20 health, the first hit leaves 5 and the second kills; the third lands on a dead boss
  // and must not add another 700.
  boss->Hurt(15);
  screen->RunTime = 5.5;
  boss->Hurt(15);
  EXPECT_TRUE(boss->Dead);
  screen->RunTime = 6.0;
  boss->Hurt(15);
  EXPECT_EQ(screen->Score->BossPoints("Queen"), 700);
  EXPECT_EQ(screen->CurrentWorldScore()->BossPoints("Queen"), 700);
}

TEST_F(PlayScreenContent, APickedUpPowerupGivesItsGiftsAtOnce) {
  screen->health = 50;
  fw::Ref<Veltane::Powerup> health = Veltane::Powerups::LoadPowerup("health")->Appear(300, 300);
  screen->Attach(health);
  health->active = true;
  health->Collect();
  EXPECT_EQ(screen->health, 80);
  health->Collect();  // once only
  EXPECT_EQ(screen->health, 80);
}

}  // namespace
