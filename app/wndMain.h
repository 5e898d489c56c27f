#pragma once
// The window the game runs in: black, borderless and full screen, with the
// game surface as its one control. The surface shows the 800 x 600
// playfield; on a screen of another size it is scaled to fit with its
// proportions kept and centred, the black window filling the rest, and the
// game still sees 800 x 600 and mouse positions in those pixels.
//
// The window hides the pointer over the surface, ties the display mode to
// its activation (the game's mode while active, the user's otherwise) and
// pauses a running play screen when it stops being the active window.
// Make it with fw::New<wndMain>(); the application object makes the one.

#include "ui/WindowTVX.h"

#include "framework/base/Ref.h"
#include "framework/system/Timer.h"

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace Veltane {
class GameSurface;
}

class wndMain final : public WindowTVX {
 public:
  static constexpr int kPlayfieldWidth = 800;
  static constexpr int kPlayfieldHeight = 600;

  wndMain();
  ~wndMain() override;

  // The window's own properties.
  void Layout();
  // The surface and its event hookups; made on the first call (it needs the
  // window held by a Ref) and kept.
  void CreateControls();
  // The nine standard Window, File and View items bound to this window.
  void AddMenuHandlers();

  // The game surface (made by CreateControls when needed).
  [[nodiscard]] fw::Ref<Veltane::GameSurface> cvsGame();

  // Loads every content catalogue and shows the screen "loading". Raises the
  // loaders' errors unchanged; a failure leaves the surface without a page.
  void LoadGame();

  // Makes the window full screen and, where the window manager does not do
  // it (or there is none, as under Xvfb), gives it the main screen's
  // geometry itself.
  void CoverScreen();

  // The playfield's height in the game's pixels (what the game measures
  // against), whatever the window's size.
  [[nodiscard]] int64_t PlayfieldHeight();

  // The menu bar's model as a pop-up menu, the window having no menu bar of
  // its own: F10 or a secondary click on the menu screen. The enabling pass
  // runs first and the chosen item's command after.
  void ShowMenuBarPopup();
  void cvsGame_MouseDown(int64_t x, int64_t y);
  // While the pop-up is open the game's buttons take no clicks.
  [[nodiscard]] static bool MenuPopupOpen();

  // Handlers.
  void Event_Resized();
  void Event_Close();
  void cvsGame_Open();
  void cvsGame_Activate();
  void cvsGame_Deactivate();
  void cvsGame_MouseEnter();
  void cvsGame_MouseExit();
  void cvsGame_MouseMove(int x, int y);

  // The menu bar's shortcuts, taken from each key press as it arrives (no
  // tap is lost between two frames): a Command (Control) key combination
  // runs the enabling pass and then the item's command from the event loop,
  // once per press. While another window of the program is in front (a
  // dialog) only the quit command is taken. F10 in front opens the menu bar
  // as a pop-up, the same way.
  void ShortcutKeyPressed(int64_t code);

  // The scale and offset at which a window of that size shows the
  // playfield: the largest scale that fits, centred (offsets truncated
  // toward zero).
  struct Placement {
    double scale = 1;
    int left = 0;
    int top = 0;
  };
  [[nodiscard]] static Placement PlaceFor(int windowWidth, int windowHeight);

 private:
  void _CreateControls0();

  fw::Ref<Veltane::GameSurface> cvsGame_;
  bool menuHandlersAdded_ = false;
  void RunShortcuts();

  // Runs the pressed shortcuts and F10's pop-up from the event loop, outside
  // the delivery of the key event.
  std::unique_ptr<fw::Timer> tmrShortcuts_;
  int pressListener_ = 0;
  struct ShortcutPress {
    int64_t code;
    bool shift;
    bool inFront;
  };
  std::vector<ShortcutPress> shortcutsPressed_;
  bool menuKeyPressed_ = false;
};
