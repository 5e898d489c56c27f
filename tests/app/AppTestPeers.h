#pragma once
// The tests' way to the application's own members (those named private_...):
// each class names its peer a friend, and the peer forwards, so the members
// stay out of the classes' public interface.

#include "app/App.h"
#include "app/MenuBarMain.h"

struct AppTestPeer {
  // Forgets the application object and its bindings.
  static void private_Reset() { App::private_Reset(); }
};

struct MenuBarMainTestPeer {
  // Forgets the menu bar.
  static void private_Reset() { MenuBarMain::private_Reset(); }
};
