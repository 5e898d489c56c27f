// The play screen's keys: Escape, Tab, the number keys and the cheats.

#include "PlayFixture.h"

namespace {

using PlayTest::PlayFixture;

class Keys : public PlayFixture {
 protected:
  // The base set-up has to come first: it writes the scripts and loads the catalogues from which
  // NewGame takes the play screen and its weapons.
  void SetUp() override {
    PlayFixture::SetUp();
    NewGame();
  }
  std::string Held() { return screen->CurrentWeapon()->Name; }
  // Gives the player a weapon the way play does, through a power-up, with ammo as its load; 0
  // makes it owned but spent. The last check also pins identity: the owned weapon is the very
  // object LoadWeapon returned, not a copy.
  void Own(const std::string& name, double ammo) {
    auto spray = fw::New<Veltane::Powerup>();
    auto w = Veltane::Weapons::LoadWeapon(name);
    spray->weapon = name;
    spray->ammo = ammo;
    // Without this the pickup could change the held weapon, and the tests count their key presses
    // from the weapon in hand. True is the value the fixture starts with.
    CorePreferences::SetPrefsDefaultValue("AutoSwitchWeapon", false);
    screen->GotPowerup(spray);
    CorePreferences::SetPrefsDefaultValue("AutoSwitchWeapon", true);
    ASSERT_EQ(Owned(name).get(), w.get());
  }
};

TEST_F(Keys, EscapePausesAndIsNoToggle) {
  screen->Event_GameKey("esc");
  EXPECT_TRUE(screen->Paused());
  screen->Event_GameKey("esc");
  EXPECT_TRUE(screen->Paused());
  EXPECT_TRUE(screen->Pause->Visible());
}

TEST_F(Keys, TabGoesToTheNextUsableWeaponAndWraps) {
  // List: hand slap, net, spray (10), zapper (5).
  screen->Event_GameKey("\t");
  EXPECT_EQ(Held(), "net");
  screen->Event_GameKey("\t");  // spray and zapper are not owned
  EXPECT_EQ(Held(), "hand slap");
  Own("spray", 0);
  Own("zapper", 2);
  screen->Event_GameKey("\t");
  EXPECT_EQ(Held(), "net");
  screen->Event_GameKey("\t");  // the spent spray is skipped
  EXPECT_EQ(Held(), "zapper");
  screen->Event_GameKey("\t");  // from the end of the list to its start
  EXPECT_EQ(Held(), "hand slap");
}

TEST_F(Keys, TabWithNothingUsableKeepsTheHeldWeapon) {
  // Both weapons have a maximum of 0 in the fixture's script, which the game takes as unlimited. A
  // maximum of 5 with a count of 0 makes them spent, so the search finds no candidate.
  for (const char* name : {"hand slap", "net"}) {
    Owned(name)->MaxAmmo = 5;
    Owned(name)->CurrentAmmo = 0;
  }
  screen->Event_GameKey("\t");
  EXPECT_EQ(Held(), "hand slap");
}

TEST_F(Keys, NumberKeysChooseByPlaceInTheList) {
  struct Case {
    const char* key;
    const char* held;
  } cases[] = {
      {"2", "net"},        {"3", "net"},   // spray not owned
      {"1", "hand slap"},  {"1", "hand slap"},
      {"9", "hand slap"},  // no ninth weapon
  };
  // The rows share one screen, so a key that chooses nothing must leave the result of the row
  // before: "3" keeps the net, "9" keeps the hand slap.
  for (const Case& c : cases) {
    screen->Event_GameKey(c.key);
    EXPECT_EQ(Held(), c.held) << c.key;
  }
  Own("spray", 0);
  screen->Event_GameKey("3");
  EXPECT_EQ(Held(), "hand slap");  // owned but spent
  Owned("spray")->CurrentAmmo = 4;
  screen->Event_GameKey("3");
  EXPECT_EQ(Held(), "spray");
  // An unlimited weapon is chosen whatever its count says.
  Owned("net")->CurrentAmmo = 0;
  screen->Event_GameKey("2");
  EXPECT_EQ(Held(), "net");
}

TEST_F(Keys, CheatsOnlyWithEnableCheats) {
  screen->Event_GameKey("i");
  screen->Event_GameKey("r");
  EXPECT_FALSE(screen->Invincible);
  EXPECT_EQ(screen->Score->Level, 1);

  // Turned on after the same keys have had no effect. The fixture's TearDown sets the preference
  // back for the next test.
  CorePreferences::SetPrefsDefaultValue("EnableCheats", true);
  screen->Event_GameKey("i");
  EXPECT_TRUE(screen->Invincible);
  screen->Event_GameKey("i");
  EXPECT_FALSE(screen->Invincible);
  screen->Event_GameKey("r");
  EXPECT_EQ(screen->Score->Level, 2);
}

TEST_F(Keys, OtherNamesDoNothing) {
  // "0" belongs here because the number keys count places from 1.
  for (const char* key : {"s", "e", "k", "l", "d", "p", "", "0"}) screen->Event_GameKey(key);
  EXPECT_EQ(Held(), "hand slap");
  EXPECT_FALSE(screen->Paused());
  EXPECT_FALSE(screen->Invincible);
}

TEST_F(Keys, SetWeaponComparesNamesWithoutRegardToCase) {
  auto spray = Veltane::Weapons::LoadWeapon("spray");
  const std::string name = spray->Name;
  // The spray is not owned. Under this borrowed name SetWeapon has to find the owned hand slap and
  // hold that object, not the one passed in. The name goes back at once because LoadWeapon hands
  // out this same object again.
  spray->Name = "HAND Slap";
  screen->SetWeapon(spray);
  spray->Name = name;
  EXPECT_EQ(screen->CurrentWeapon().get(), Owned("hand slap").get());
  EXPECT_EQ(screen->Cursor().get(), Owned("hand slap").get());

  // Changing weapons must take the old one out of its view and leave the new one's count as it
  // was.
  const double netAmmo = Owned("net")->CurrentAmmo;
  screen->SetWeapon(Owned("net"));
  EXPECT_EQ(screen->Cursor().get(), Owned("net").get());
  EXPECT_FALSE(Owned("hand slap")->View());
  EXPECT_EQ(Owned("net")->CurrentAmmo, netAmmo);
}

}  // namespace
