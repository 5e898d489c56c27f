// The weapon catalogue: file order, names without regard to case, one
// object per name, refusals, and a broken script read again.

#include "../content/ContentFixture.h"

#include "game/content/Error.h"

namespace ContentTest {
namespace {

// Writes a weapon script and reads it into the static catalogue that the game shares. LoadList
// keeps the records in file order, and a weapon object is built only when LoadWeapon first asks
// for it, then handed out again for every spelling of its name. NewGame resets those shared
// objects in place, while a successful new load replaces them. HasChanged compares the script's
// file time with the one it last saw.
class WeaponsTest : public ContentFixture {
 protected:
  void WriteWeapons(const std::string& records) {
    WriteFile("scripts/weapons.xml", "<weapons>" + records + "</weapons>");
  }
};

TEST_F(WeaponsTest, ListInFileOrderWithNamesWithoutRegardToCase) {
  WriteWeapons(R"(<weapon><name>hand slap</name><damage>1</damage></weapon>
                  <weapon><name>net</name></weapon>
                  <weapon><name>Laser</name></weapon>
                  <weapon><name>HAND SLAP</name><damage>7</damage></weapon>
                  <weapon><damage>2</damage></weapon>
                  <other><weapon><name>nested</name></weapon></other>)");
  Veltane::Weapons::LoadList();
  // A repeated name keeps its first spelling and place but takes the later record, hence the
  // damage of 7 below. Only weapons directly under the root count, so "nested" is left out.
  EXPECT_EQ(Veltane::Weapons::WeaponList(), (std::vector<std::string>{"hand slap", "net", "Laser", ""}));
  fw::Ref<Veltane::Weapon> slap = Veltane::Weapons::LoadWeapon("Hand Slap");
  EXPECT_EQ(slap->Damage(), 7);
  EXPECT_EQ(Veltane::Weapons::LoadWeapon("hand slap"), slap);
  EXPECT_EQ(Veltane::Weapons::LoadWeapon("")->Damage(), 2);
  EXPECT_FALSE(Veltane::Weapons::HasWeapon("nested"));
  try {
    (void)Veltane::Weapons::LoadWeapon("Nested");
    FAIL();
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.ErrorNumber, 2);
    EXPECT_EQ(e.Message, "\"Nested\" not found in scripts/weapons.xml file");
    // An unknown name is an error in itself, with no other error beneath it.
    EXPECT_EQ(e.RootCause(), nullptr);
  }
  Veltane::Weapons::LoadList();
  // The new load forgets the built objects; code that still holds slap keeps the old weapon.
  EXPECT_NE(Veltane::Weapons::LoadWeapon("hand slap"), slap);
}

TEST_F(WeaponsTest, NewGameResetsTheSharedWeapons) {
  WriteWeapons(R"(<weapon><name>net</name><maxammo>20</maxammo></weapon><weapon><name>laser</name></weapon>)");
  Veltane::Weapons::LoadList();
  fw::Ref<Veltane::Weapon> net = Veltane::Weapons::LoadWeapon("net");
  net->CurrentAmmo = 3;
  Veltane::Weapons::NewGame();
  // The reference taken before NewGame sees the refilled ammunition, so the object was reset and
  // not replaced.
  EXPECT_EQ(net->CurrentAmmo, 20);
  EXPECT_EQ(net->CurrentState(), Veltane::Weapon::State::Idle);
}

TEST_F(WeaponsTest, ABrokenScriptReadAgainLeavesTheCatalogueWhole) {
  WriteWeapons(R"(<weapon><name>net</name></weapon><weapon><name>laser</name></weapon>)");
  Veltane::Weapons::LoadList();
  fw::Ref<Veltane::Weapon> net = Veltane::Weapons::LoadWeapon("net");
  // The first script is cut off after a complete record, and the second holds none. The "x" that
  // could be read does not get into the list, and net stays the same object.
  for (const std::string& broken :
       {std::string("<weapons><weapon><name>x</name></weapon>"), std::string("<weapons/>")}) {
    WriteFile("scripts/weapons.xml", broken);
    EXPECT_THROW(Veltane::Weapons::LoadList(), Veltane::Error);
    EXPECT_EQ(Veltane::Weapons::WeaponList(), (std::vector<std::string>{"net", "laser"}));
    EXPECT_EQ(Veltane::Weapons::LoadWeapon("net"), net);
  }
  // A missing script is refused in the same way and also leaves both entries in place.
  std::filesystem::remove(Full("scripts/weapons.xml"));
  EXPECT_THROW(Veltane::Weapons::LoadList(), Veltane::Error);
  EXPECT_EQ(Veltane::Weapons::WeaponList().size(), 2u);
}

TEST_F(WeaponsTest, ChangesAreReportedOnce) {
  WriteWeapons("<weapon><name>net</name></weapon>");
  // Set before the load, so the catalogue remembers a known time. Times set by hand make the
  // difference certain, where two quick writes might not show one.
  Touch("scripts/weapons.xml", 10);
  Veltane::Weapons::LoadList();
  EXPECT_FALSE(Veltane::Weapons::HasChanged());
  Touch("scripts/weapons.xml", 20);
  EXPECT_TRUE(Veltane::Weapons::HasChanged());
  // Asking also records the new time, so a caller has to act on the first true answer; no reload
  // happens in between.
  EXPECT_FALSE(Veltane::Weapons::HasChanged());
  std::filesystem::remove(Full("scripts/weapons.xml"));
  // A script that has gone does not count as changed, which spares the caller a load that would
  // fail.
  EXPECT_FALSE(Veltane::Weapons::HasChanged());
}

TEST_F(WeaponsTest, AWeaponThatFailsToBuildIsTriedAgain) {
  WriteWeapons(R"(<weapon><name>net</name><sequence name="idle"><frame file="w/net.png"/></sequence></weapon>)");
  WriteFile("w/net.png", "broken");
  // The broken picture does not matter yet, because loading the list builds no weapon.
  Veltane::Weapons::LoadList();
  EXPECT_THROW((void)Veltane::Weapons::LoadWeapon("net"), Veltane::Error);
  WritePicture("w/net.png");
  // The failed build left nothing behind under this name. With the picture repaired, the same call
  // works without reading the list again.
  EXPECT_TRUE(Veltane::Weapons::LoadWeapon("net"));
}

}  // namespace
}  // namespace ContentTest
