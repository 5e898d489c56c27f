#pragma once
// The application's one menu bar: File, Edit, View, Window and Help with
// every item's name, caption, shortcut, enabling mode and kind. It holds no
// command logic; commands are bound to the items' names elsewhere.
//
// Linux has no global menu bar and the game window shows none, so the bar
// is seen in the program's other windows; its shortcuts work everywhere.

#include "framework/controls/MenuItem.h"
#include "framework/base/Ref.h"

class MenuBarMain : public fw::MenuBar {
 public:
  // Builds the five menus; use Instance().
  MenuBarMain();

  // The single instance, made on the first call; a failure while building
  // leaves none, so the next call starts afresh.
  [[nodiscard]] static fw::Ref<MenuBarMain> Instance();
  // The builders, in the order the constructor runs them.
  void Untitled0();  // File
  void Untitled1();  // Edit
  void Untitled2();  // View
  void Untitled4();  // Window
  void Untitled5();  // Help

 private:
  // The tests start every case without a menu bar.
  friend struct MenuBarMainTestPeer;

  // Forgets the instance.
  static void private_Reset();
};
