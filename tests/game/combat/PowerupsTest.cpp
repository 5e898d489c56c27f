// The power-up catalogue.

#include "../content/ContentFixture.h"

#include "game/content/Error.h"

namespace ContentTest {
namespace {

// Writes a power-up script, loads it into the static catalogue and asks for templates by name.
// LoadList reads and checks the records, and LoadPowerup returns one shared template per name
// until the next successful load. Weapon names in the records are checked against the weapon
// catalogue, so that one has to be loaded first. A load that fails leaves the catalogue as it was
// before.
class PowerupsTest : public ContentFixture {
 protected:
  void WritePowerups(const std::string& records) {
    WriteFile("scripts/powerups.xml", "<powerups>" + records + "</powerups>");
  }
};

TEST_F(PowerupsTest, NamesWithoutRegardToCaseAndOneTemplatePerName) {
  WritePowerups(R"(<powerup><name>Shield</name><health>5</health></powerup>
                   <powerup><name>shield</name><health>9</health></powerup>
                   <powerup><ammo>3</ammo></powerup>)");
  Veltane::Powerups::LoadList();
  // The second record differs only in case, so it adds no entry: the first spelling and place
  // stay, while the later record's health of 9 is the one used. A record without a name is filed
  // under the empty name.
  EXPECT_EQ(Veltane::Powerups::PowerupList(), (std::vector<std::string>{"Shield", ""}));
  fw::Ref<Veltane::Powerup> shield = Veltane::Powerups::LoadPowerup("SHIELD");
  EXPECT_EQ(shield->health, 9);
  EXPECT_EQ(Veltane::Powerups::LoadPowerup("shield"), shield);
  EXPECT_EQ(Veltane::Powerups::LoadPowerup("")->ammo, 3);
  try {
    (void)Veltane::Powerups::LoadPowerup("Laser");
    FAIL();
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.ErrorNumber, 3);
    // The message repeats the name as the caller wrote it.
    EXPECT_EQ(e.Message, "\"Laser\" not found in scripts/powerups.xml file");
  }
  Veltane::Powerups::LoadList();
  // A new load drops the templates already built, so the same name now gives a different object.
  // References from before still hold the old one.
  EXPECT_NE(Veltane::Powerups::LoadPowerup("Shield"), shield);
}

TEST_F(PowerupsTest, UnknownWeaponIsRefusedWhenTheListLoads) {
  WriteFile("scripts/weapons.xml", "<weapons><weapon><name>net</name></weapon></weapons>");
  Veltane::Weapons::LoadList();
  // "NET" passes because the weapon is looked up without regard to case; only "laser" is unknown.
  WritePowerups(R"(<powerup><name>Net</name><weapon>NET</weapon></powerup>
                   <powerup><name>Zap</name><weapon>laser</weapon></powerup>)");
  try {
    Veltane::Powerups::LoadList();
    FAIL();
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.ErrorNumber, 3);
    EXPECT_EQ(e.Message, "Couldn't parse scripts/powerups.xml file");
    // The outer error names just the script. The record and the weapon at fault are found in its
    // root cause.
    ASSERT_NE(e.RootCause(), nullptr);
    EXPECT_NE(e.RootCause()->Message.find("Zap"), std::string::npos);
    EXPECT_NE(e.RootCause()->Message.find("laser"), std::string::npos);
  }
  // The valid Net record is not kept either: a list is taken over whole or not at all.
  EXPECT_TRUE(Veltane::Powerups::PowerupList().empty());
}

TEST_F(PowerupsTest, ABrokenScriptReadAgainLeavesTheCatalogueWhole) {
  WritePowerups(R"(<powerup><name>Shield</name></powerup><powerup><name>Medkit</name></powerup>)");
  Veltane::Powerups::LoadList();
  fw::Ref<Veltane::Powerup> shield = Veltane::Powerups::LoadPowerup("Shield");
  // One script is cut off and cannot be parsed; the other is well formed but holds no records.
  // Both are refused, and even the template built earlier stays the same object.
  for (const std::string& broken : {std::string("<powerups><powerup>"), std::string("<powerups/>")}) {
    WriteFile("scripts/powerups.xml", broken);
    EXPECT_THROW(Veltane::Powerups::LoadList(), Veltane::Error);
    EXPECT_EQ(Veltane::Powerups::PowerupList(), (std::vector<std::string>{"Shield", "Medkit"}));
    EXPECT_EQ(Veltane::Powerups::LoadPowerup("Shield"), shield);
  }
}

}  // namespace
}  // namespace ContentTest
