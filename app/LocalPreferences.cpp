/*
 * Gives the preference store the game's default values and callbacks; the store runs the
 * callbacks, and Install only hands them over.
 */
#include "app/LocalPreferences.h"

#include "app/Startup.h"

#include "core/CorePreferences.h"

#include "framework/base/Variant.h"

#include <cstdint>

namespace LocalPreferences {

void SetupLocalDefaults() {
  CorePreferences::SetPrefsDefaultValue("AutoSwitchWeapon", fw::Variant(true));
  CorePreferences::SetPrefsDefaultValue("Difficulty", fw::Variant(static_cast<int64_t>(50)));
  CorePreferences::SetPrefsDefaultValue("MusicEnabled", fw::Variant(true));
  CorePreferences::SetPrefsDefaultValue("SoundsEnabled", fw::Variant(true));
  CorePreferences::SetPrefsDefaultValue("SwitchResolution", fw::Variant(true));
}

void LoadLocalPreferences() {}

void SaveLocalPreferences() {}

void Install() {
  CorePreferences::ApplicationHooks hooks;
  hooks.SetupLocalDefaults = SetupLocalDefaults;
  hooks.LoadLocalPreferences = LoadLocalPreferences;
  hooks.SaveLocalPreferences = SaveLocalPreferences;
  // TellUser holds a sentence back until start-up has finished and shows it at once afterwards, so
  // a save that fails early is still reported.
  hooks.TellSaveFailed = Startup::TellUser;
  CorePreferences::SetApplicationHooks(std::move(hooks));
}

}  // namespace LocalPreferences
