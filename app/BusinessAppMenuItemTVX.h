#pragma once
// One entry of the menu of the maker's other applications: the desktop entry
// it launches, shown with the entry's name and icon. Always enabled.

#include "framework/system/DesktopEntries.h"
#include "framework/controls/MenuItem.h"

#include <string>

class BusinessAppMenuItemTVX final : public fw::MenuItem {
 public:
  explicit BusinessAppMenuItemTVX(fw::DesktopEntry entry);

  // The entry's id ("com.tarvik.Other.desktop").
  std::string BundleUID;
  [[nodiscard]] const fw::DesktopEntry& Entry() const noexcept { return entry_; }

  // Starts the application; a failure (it was removed after the menu was
  // made) is told in a message box.
  bool Event_Action();

 private:
  fw::DesktopEntry entry_;
};
