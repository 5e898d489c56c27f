#pragma once
// The framework's special kinds of menu item. Where a platform has an
// application menu it shows these there; Linux has none, so they stay where
// the menu bar puts them and differ from a plain item only in their class,
// by which the program finds and casts them.

#include "framework/controls/MenuItem.h"

namespace fw {

// The application's quit command.
class QuitMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

// The application's preferences command.
class PrefsMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

// An item that belongs in the application menu (about, updates, their
// separators).
class ApplicationMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

// An item of the system menu.
class AppleMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

}  // namespace fw
