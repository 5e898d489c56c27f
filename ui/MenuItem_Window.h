#pragma once
// An entry of the Window menu: one open window, found again by its handle
// (kept in Tag). Choosing it brings the window forward.

#include "framework/controls/MenuItem.h"

class MenuItem_Window final : public fw::MenuItem {
 public:
  MenuItem_Window();
  // The command: shows the first WindowTVX of the window list whose handle
  // equals Tag; false when none does.
  bool HandleAction();
};
