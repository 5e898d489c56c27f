// Awards, bites and game over, power-up drops and pick-ups.

#include "PlayFixture.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "game/combat/Powerup.h"
#include "game/enemies/Splat.h"
#include "game/play/Arm.h"
#include "game/screens/GameOverScreen.h"

#include "rbgl/RBGLColor.h"

namespace {

using PlayTest::PlayFixture;

// SetUp begins a fresh game for each test. Some tests start further games with NewGame, after
// which screen stands for the latest one, so sprites and scores have to be read through it again.
class Awards : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    NewGame();
  }
  // Collects the power-ups in draw order. Only those that still have a view count, so one that has
  // left the canvas but is still listed is passed over.
  std::vector<fw::Ref<Veltane::Powerup>> Drops() {
    std::vector<fw::Ref<Veltane::Powerup>> found;
    for (const auto& s : RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen)) {
      auto p = s.As<Veltane::Powerup>();
      if (p && p->View()) found.push_back(p);
    }
    return found;
  }
  int Splats() {
    int n = 0;
    for (const auto& s : RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen))
      if (s.As<Veltane::Splat>() && s->View()) ++n;
    return n;
  }
  // Builds a power-up that is in no catalogue and on no canvas, to be handed straight to
  // GotPowerup. With an empty weapon name the ammo goes to the weapon in hand.
  fw::Ref<Veltane::Powerup> Gift(const std::string& weapon, double ammo, double health, int64_t points) {
    auto p = fw::New<Veltane::Powerup>();
    p->weapon = weapon;
    p->ammo = ammo;
    p->health = health;
    p->points = points;
    return p;
  }
};

TEST_F(Awards, KillsCapturesBossesAndPointsGoToBothRecords) {
  auto ant = AddBug("ant");
  screen->AwardKill(ant);
  screen->AwardCapture(ant);
  screen->AwardPoints(250);
  for (const auto& score : {screen->Score, screen->CurrentWorldScore()}) {
    EXPECT_EQ(score->Kills("ant"), 1);
    EXPECT_EQ(score->Captures("ant"), 1);
    // An ant is worth 5 points killed and 7 captured, so both records stand at 262.
    EXPECT_EQ(score->Points, 5 + 7 + 250);
  }
  // This pair of calls starts a new world record. The next kill is therefore the second in the
  // game's score but the first, with 5 points, in the world's.
  screen->ShowRoundup(true);
  screen->ShowRoundup(false);
  screen->AwardKill(ant);
  EXPECT_EQ(screen->Score->Kills("ant"), 2);
  EXPECT_EQ(screen->CurrentWorldScore()->Kills("ant"), 1);
  EXPECT_EQ(screen->CurrentWorldScore()->Points, 5);

  auto boss = fw::New<Veltane::Boss>(nullptr);
  boss->Name = "Queen";
  boss->points = 10000;
  // Boss points are kept under the boss's name and not added to Points, so the total read here
  // must be the same after the kill.
  const int64_t points = screen->Score->Points;
  screen->AwardKill(boss);
  EXPECT_EQ(screen->Score->BossPoints("Queen"), 10000);
  EXPECT_EQ(screen->CurrentWorldScore()->BossPoints("Queen"), 10000);
  EXPECT_EQ(screen->Score->Points, points);
}

// Damage comes off health with a floor of 0: 100 - 30 leaves 70, while 5 - 30 leaves 0 and not
// -25. Reaching 0 exactly already ends the game. A bite of damage 0 still flashes the arm, but an
// invincible player gets neither loss nor flash.
TEST_F(Awards, BiteTable) {
  struct Case {
    const char* name;
    bool invincible;
    double health;
    double damage;  // < 0: a lethal bite without a bug
    double healthAfter;
    bool flash;
    bool gameOver;
  } cases[] = {
      {"invincible", true, 100, 30, 100, false, false},
      {"harmless bite", false, 100, 0, 100, true, false},
      {"ordinary bite", false, 100, 30, 70, true, false},
      {"exactly all", false, 100, 100, 0, true, true},
      {"clamped to 0", false, 5, 30, 0, true, true},
      {"no bug", false, 40, -1, 0, false, true},
  };
  for (const Case& c : cases) {
    // Each row needs its own game, since health, overlay and splats would otherwise carry over
    // into the next.
    NewGame();
    screen->Invincible = c.invincible;
    screen->health = c.health;
    auto armSprite = screen->PlayerArm();
    fw::Ref<Veltane::Bug> bug;
    // A negative damage leaves bug null, which Bite takes as lethal whatever the health: 40 goes
    // straight to 0, with no flash and no splat.
    if (c.damage >= 0) {
      bug = AddBug("ant");
      bug->Damage = c.damage;
    }
    screen->Bite(bug);
    EXPECT_EQ(screen->health, c.healthAfter) << c.name;
    EXPECT_EQ(static_cast<bool>(screen->gameover), c.gameOver) << c.name;
    const RBGL::RBGLColor tint = armSprite->Tint();
    // Full red without green marks the flash; an arm at rest has its green at 255 and fails this
    // test.
    EXPECT_EQ(tint.Red() == 255 && tint.Green() == 0, c.flash) << c.name;
    EXPECT_EQ(Splats(), c.flash ? 1 : 0) << c.name;
  }
}

TEST_F(Awards, ABiteOffTheCanvasChangesNothing) {
  auto game = NewGame(false);
  auto bug = AddBug("ant");
  game->Bite(bug);
  // A null bite ends a game that is on the canvas, so it is the strongest check that this one is
  // left alone.
  game->Bite(nullptr);
  EXPECT_EQ(game->health, 100.0);
  EXPECT_FALSE(game->gameover);
}

TEST_F(Awards, AfterGameOverBitesFlashButTheScoreAndHealthStay) {
  auto bug = AddBug("ant");
  screen->AwardKill(bug);
  screen->Bite(nullptr);
  ASSERT_TRUE(screen->gameover);
  // Kept to show that a later bite neither replaces the overlay nor opens a second one.
  const auto overlay = screen->gameover;
  const int64_t points = screen->Score->Points;
  screen->Bite(bug);
  EXPECT_EQ(screen->gameover, overlay);
  EXPECT_EQ(screen->health, 0.0);
  // The null bite left no splat, so this one comes from the bite after game over.
  EXPECT_EQ(Splats(), 1);
  screen->AwardKill(bug);
  screen->AwardCapture(bug);
  screen->AwardPoints(100);
  screen->GotPowerup(Gift("", 0, 0, 500));
  EXPECT_EQ(screen->Score->Points, points);
  EXPECT_EQ(screen->Score->Kills("ant"), 1);
}

TEST_F(Awards, TheArmFlashFadesBackAndTheBloodIsGoneWithinASecond) {
  auto bug = AddBug("ant");
  // A damage of 1 keeps the player alive, so the fade is watched in a running game.
  bug->Damage = 1;
  screen->Bite(bug);
  Steps(61);
  const RBGL::RBGLColor tint = screen->PlayerArm()->Tint();
  EXPECT_EQ(tint.Green(), 255);
  EXPECT_EQ(Splats(), 0);
}

TEST_F(Awards, DropsFollowTheInjectedDraws) {
  // The level's table: ammo (0.5, at most 2), health (0.05, at most 1).
  auto bug = AddBug("ant");
  bug->SetImage(Veltane::LoadPicture("bugs/a.png"));  // 40 x 20
  bug->X = 100;
  bug->Y = 200;
  bug->SetOffsetX(-20);
  bug->SetOffsetY(-10);
  // Shuffle keeps the order (draw 0.99), ammo draws 0.6: no; health 0.01: yes.
  draws = {0.99, 0.6, 0.01};
  screen->SpawnPowerup(bug);
  auto drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]->name, "health");
  // The drop appears at the middle of the bug's picture: place plus offset plus half the size,
  // which gives 100 across and 200 down.
  EXPECT_DOUBLE_EQ(drops[0]->X, 100 - 20 + 20);
  EXPECT_DOUBLE_EQ(drops[0]->Y, 200 - 10 + 10);
  // The table's max counts down what may still drop, here from 1 to 0.
  EXPECT_EQ(screen->PowerupTable().Find("health")->max, 0);

  // Health is used up: its draw is spent all the same and it never wins.
  draws = {0.99, 0.7, 0.0};
  // A draw of 0.0 would win at any chance above zero, so only the used-up count keeps health from
  // dropping again.
  screen->SpawnPowerup(bug);
  EXPECT_EQ(Drops().size(), 1u);
  EXPECT_TRUE(draws.empty());

  // Ammo twice at most; one drop per death.
  for (int i = 0; i < 3; ++i) {
    // 0.1 is below ammo's chance of 0.5, so ammo drops in the first two rounds; in the third both
    // counts are 0 and nothing does. With the earlier health that makes three.
    draws = {0.99, 0.1, 0.0};
    screen->SpawnPowerup(bug);
  }
  EXPECT_EQ(Drops().size(), 3u);
  EXPECT_EQ(screen->PowerupTable().Find("ammo")->max, 0);
}

TEST_F(Awards, ALevelWithoutPowerupsDropsNothing) {
  screen->LoadLevel();
  auto bug = AddBug("ant");
  // These draws would win at any chance above zero, so an empty result can't be put down to luck.
  draws = {0.0, 0.0, 0.0};
  screen->SpawnPowerup(bug);
  EXPECT_TRUE(Drops().empty());
}

// Ammo is capped by the weapon's capacity: a spray at 5 given 10 stops at 10, and a zapper given
// 30 holds 5. An owned weapon takes the ammo alone, 2 + 5 = 7, and the health and points that came
// with it are dropped.
TEST_F(Awards, PickupTable) {
  struct Case {
    const char* name;
    const char* held;  // and its count
    double heldAmmo;
    const char* weapon;
    double ammo, health;
    int64_t points;
    bool autoSwitch;
    double startHealth;
    const char* heldAfter;
    double heldAmmoAfter;
    double healthAfter;
    int64_t pointsAfter;
  } cases[] = {
      {"ammo tops up the held weapon", "spray", 5, "", 10, 0, 0, true, 90, "spray", 10, 90, 0},
      {"ammo does nothing to an unlimited weapon", "hand slap", 0, "", 10, 0, 0, true, 90, "hand slap", 0, 90, 0},
      {"health up to 100", "hand slap", 0, "", 0, 30, 0, true, 90, "hand slap", 0, 100, 0},
      {"an owned weapon's ammo only", "spray", 2, "spray", 5, 20, 100, true, 50, "spray", 7, 50, 0},
      {"a new later weapon becomes held", "net", 0, "zapper", 3, 5, 50, true, 50, "zapper", 3, 55, 50},
      {"a new weapon capped by its capacity", "net", 0, "zapper", 30, 0, 0, true, 50, "zapper", 5, 50, 0},
      {"no switch without the preference", "net", 0, "zapper", 3, 0, 0, false, 50, "net", 0, 50, 0},
      {"points 1 counts", "hand slap", 0, "", 0, 0, 1, true, 50, "hand slap", 0, 50, 1},
  };
  for (const Case& c : cases) {
    NewGame();
    // Switching is off during the preparation, so that the gift of a spray can't change the held
    // weapon; the row's own setting is applied just before the pick-up under test.
    CorePreferences::SetPrefsDefaultValue("AutoSwitchWeapon", false);
    // The spray isn't among the starting weapons and has to be given before it can be held; its
    // ammo is then overwritten below.
    if (std::string(c.held) == "spray") screen->GotPowerup(Gift("spray", 0, 0, 0));
    screen->SetWeapon(Owned(c.held));
    Owned(c.held)->CurrentAmmo = c.heldAmmo;
    CorePreferences::SetPrefsDefaultValue("AutoSwitchWeapon", c.autoSwitch);
    screen->health = c.startHealth;
    screen->GotPowerup(Gift(c.weapon, c.ammo, c.health, c.points));
    EXPECT_EQ(screen->CurrentWeapon()->Name, c.heldAfter) << c.name;
    EXPECT_EQ(screen->CurrentWeapon()->CurrentAmmo, c.heldAmmoAfter) << c.name;
    EXPECT_EQ(screen->health, c.healthAfter) << c.name;
    EXPECT_EQ(screen->Score->Points, c.pointsAfter) << c.name;
    EXPECT_EQ(screen->CurrentWorldScore()->Points, c.pointsAfter) << c.name;
  }
}

TEST_F(Awards, ANewWeaponEarlierInTheListIsOwnedButNotHeld) {
  screen->GotPowerup(Gift("zapper", 3, 0, 0));
  ASSERT_EQ(screen->CurrentWeapon()->Name, "zapper");
  // Automatic switching goes only to a weapon later in the list, so the spray, which stands before
  // the zapper, is added with its 4 rounds but not taken in hand.
  screen->GotPowerup(Gift("spray", 4, 0, 0));
  EXPECT_EQ(screen->CurrentWeapon()->Name, "zapper");
  EXPECT_EQ(Owned("spray")->CurrentAmmo, 4);
}

TEST_F(Awards, APowerupNamingAnUnknownWeaponKeepsItsOtherGifts) {
  screen->health = 50;
  // Unlike an owned weapon, an unknown one doesn't cost the player the rest: health goes from 50
  // to 60 and the 5 points count.
  screen->GotPowerup(Gift("catapult", 3, 10, 5));
  EXPECT_EQ(screen->health, 60);
  EXPECT_EQ(screen->Score->Points, 5);
  // The failed lookup must not leave an entry under the unknown name either.
  EXPECT_FALSE(screen->Weapons().HasKey("catapult"));
}

}  // namespace
