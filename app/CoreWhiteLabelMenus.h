#pragma once
// The product's hooks into the shared start-up and Help menu: the Help
// items' enabling, the version history, the start-up extras and the menu of
// the maker's other applications. Main thread only.

namespace CoreWhiteLabel {

// Enables each Help item the menu bar still holds.
void EnableMenus_AppHelp();
// The Help menu's "Version History": the shipped page in one window, reused;
// a message when the page is missing.
void ShowReleaseNotes();
// The product's own last step of the standard initialisation.
void StartupExtras();
// Adds the menu of the maker's other applications when any is installed.
void CreateBusinessMenu();

}  // namespace CoreWhiteLabel
