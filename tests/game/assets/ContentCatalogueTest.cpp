// The game's own content loaded through the game's own catalogues, in the
// order the game window loads them: every screen, level (with its bugs,
// boss and power-up table), weapon and power-up builds, and the heads-up
// display takes the layout the screens script gives it.

#include "game/combat/Level.h"
#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/Images.h"
#include "game/content/Images_p.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"
#include "game/play/HUD.h"
#include "game/play/HUD_p.h"
#include "game/play/Screens.h"
#include "tests/game/assets/ShippedContentFixture.h"

#include "framework/files/FolderItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ContentCatalogues = GameTest::ShippedContentFixture;

// The catalogues are filled first and under ASSERT, because every lookup below reads what
// LoadEverything stored; a throw there ends the test instead of causing a string of follow-up
// failures.
TEST_F(ContentCatalogues, EverythingLoadsAndBuilds) {
  ASSERT_NO_THROW(LoadEverything());

  ASSERT_GE(Veltane::Levels::Count(), 6);
  int bosses = 0;
  // Levels are numbered from 1, so the loop includes Count() itself: with six levels it loads 1 to
  // 6.
  for (int64_t i = 1; i <= Veltane::Levels::Count(); ++i) {
    fw::Ref<Veltane::Level> level;
    ASSERT_NO_THROW(level = Veltane::Levels::LoadLevel(i)) << "level " << i;
    EXPECT_TRUE(level->Backdrop) << "level " << i << " has no backdrop";
    EXPECT_FALSE(level->Music.empty()) << "level " << i;
    // A level is over once no harmful bugs remain, so a fresh one must start above zero.
    EXPECT_GT(level->HarmfulBugsRemaining(), 0) << "level " << i << " would end at once";
    if (level->boss) ++bosses;
  }
  EXPECT_GE(bosses, 2);

  // LoadBug builds a new object from the stored record, so looping over the catalogue's own list
  // also tests kinds that no level uses. The ASSERT on the pointer guards the call after it.
  for (const auto& name : Veltane::Bugs::GetList()) {
    auto bug = Veltane::Bugs::LoadBug(name);
    ASSERT_TRUE(bug) << name;
    EXPECT_TRUE(bug->GetDeathFrame()) << "bug \"" << name << "\" has no death picture for the round-up";
  }

  const auto weapons = Veltane::Weapons::WeaponList();
  ASSERT_GE(weapons.size(), 6u);
  // The list keeps an order that matters: the hand slap has to come first. The spelling is
  // compared exactly here, in lower case.
  EXPECT_EQ(weapons.front(), "hand slap");
  for (const auto& name : weapons) {
    auto weapon = Veltane::Weapons::LoadWeapon(name);
    ASSERT_TRUE(weapon) << name;
    EXPECT_TRUE(weapon->GetIcon()) << "weapon \"" << name << "\" has no icon";
  }
  // A MaxAmmo of 0 stands for unlimited ammunition, not for an empty weapon.
  EXPECT_EQ(Veltane::Weapons::LoadWeapon("hand slap")->MaxAmmo, 0.0);
  EXPECT_NO_THROW((void)Veltane::Weapons::LoadWeapon("net"));

  for (const auto& name : Veltane::Powerups::PowerupList()) {
    auto powerup = Veltane::Powerups::LoadPowerup(name);
    ASSERT_TRUE(powerup) << name;
    EXPECT_TRUE(powerup->Image()) << "power-up \"" << name << "\" has no picture";
  }

  // Only a throw counts as a failure here; the loaded screen is dropped at once.
  for (const char* name : {"loading", "menu", "help", "game", "pause", "roundup", "game over", "credits", "scores"})
    EXPECT_NO_THROW((void)Veltane::Screens::LoadScreen(name)) << name;
}

// The layout values are globals of the HUD namespace, so they mean something only after
// LoadEverything has run the screens script.
TEST_F(ContentCatalogues, HeadsUpDisplayLayout) {
  ASSERT_NO_THROW(LoadEverything());
  namespace HUD = Veltane::HUD;
  EXPECT_TRUE(HUD::ammoBar && HUD::unlimitedAmmoBar && HUD::healthBar && HUD::bossPanel && HUD::bossBar)
      << "a bar picture of the heads-up display is missing";
  // Every indicator lies on the playfield, clear of its neighbours.
  for (double x : {HUD::WeaponX, HUD::HealthX, HUD::BugX, HUD::PointsX, HUD::weaponKeyX, HUD::ammoBarX, HUD::healthBarX,
                   HUD::bossPanelX, HUD::bossBarX, HUD::pointsTextX}) {
    // Both edges are allowed, so an indicator may sit at exactly 0 or 800.
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 800);
  }
  // On the 800-pixel window, 778 is what an offset of -22 from the right edge comes to: 800 - 22.
  EXPECT_EQ(HUD::BugX, 778) << "a negative x counts from the right edge";
  // The bar's right end is its x plus the picture's width, and it must stop more than 22 pixels
  // short of the weapon icon's x.
  EXPECT_LT(HUD::healthBarX + HUD::healthBar->Width(), HUD::WeaponX - 22) << "the health bar runs into the weapon icon";
  EXPECT_GT(HUD::ammoBarX, HUD::weaponKeyX) << "the ammunition bar covers the key hint";
  EXPECT_TRUE(HUD::bossNameCentered);
}

}  // namespace
