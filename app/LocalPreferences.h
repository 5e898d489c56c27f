#pragma once
// The game's hooks into the preference store: its own keys with their
// defaults, registered while the store loads. The module keeps no copies of
// the settings; whoever needs one reads it from the store.

namespace LocalPreferences {

// "AutoSwitchWeapon" True, "Difficulty" 50, "MusicEnabled" True,
// "SoundsEnabled" True, "SwitchResolution" True, in that order.
void SetupLocalDefaults();
// Nothing to do after the store loaded or before it saves.
void LoadLocalPreferences();
void SaveLocalPreferences();

// Hands the three hooks (and the version and product name that saving
// records) to the preference store; before its Load.
void Install();

}  // namespace LocalPreferences
