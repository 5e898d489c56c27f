// The game's preference defaults as the store answers them.

#include "app/App.h"
#include "app/LocalPreferences.h"

#include "core/CorePreferences.h"
#include "core/GlobalMethods.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalPreferencesTest, DefaultsAnswerUntilTheUserStoresAValue) {
  // This call must come first: it sets up the default for "Difficulty" read below and also creates
  // the MasterRandom checked at the end.
  App::LoadPreferencesAndMakeRandom();
  for (const char* key : {"AutoSwitchWeapon", "MusicEnabled", "SoundsEnabled", "SwitchResolution"}) {
    CorePreferences::SetPrefsValue(key, true, true);
    EXPECT_TRUE(CorePreferences::GetPrefsBoolValue(key)) << key;
  }
  EXPECT_EQ(CorePreferences::GetDefault("Difficulty", fw::Variant()).IntegerValue(), 50);

  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("MusicEnabled"));
  // The second write shows that a read follows the latest stored value, and it leaves the key true
  // when the test ends.
  CorePreferences::SetPrefsValue("MusicEnabled", true, true);
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("MusicEnabled"));
  EXPECT_TRUE(GlobalMethods::MasterRandom);
}

}  // namespace
