#include "app/wndMain.h"

#include "app/Engine.h"

#include "game/play/Catalogues.h"
#include "game/play/GameScreen.h"
#include "game/play/GameSurface.h"
#include "game/play/Screens.h"
#include "game/screens/VeltaneScreen.h"

#include "framework/system/Application.h"
#include "framework/base/Color.h"
#include "framework/controls/ControlMouse.h"
#include "framework/controls/Cursors.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/MenuItemKinds.h"
#include "framework/controls/Screen.h"
#include "framework/controls/PopupMenu.h"
#include "framework/base/ScopeGuard.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

wndMain::wndMain() {
  Layout();
  AddMenuHandlers();
  Events.Resized = [this] { Event_Resized(); };
  Events.Close = [this] { Event_Close(); };
  Events.Activate = [this] { cvsGame_Activate(); };
  Events.Deactivate = [this] { cvsGame_Deactivate(); };
  tmrShortcuts_ = std::make_unique<fw::Timer>();
  tmrShortcuts_->SetPeriod(0);
  tmrShortcuts_->Action = [this] { RunShortcuts(); };
  pressListener_ = fw::Keyboard::AddPressListener([this](int64_t code) { ShortcutKeyPressed(code); });
}

wndMain::~wndMain() { fw::Keyboard::RemovePressListener(pressListener_); }

void wndMain::Layout() {
  SetTitle("Veltane");
  SetType(fw::Window::kPlainBox);
  SetSize(kPlayfieldWidth, kPlayfieldHeight);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);
  SetHasCloseButton(false);
  SetHasMinimizeButton(false);
  SetHasMaximizeButton(false);
  SetHasFullScreenButton(false);
  // The window has no frame the user could drag; it must still follow the
  // screen's size when it covers the screen, which a fixed size forbids.
  SetResizeable(true);
  SetBackgroundColor(fw::Color::RGB(0, 0, 0));
  // No menu bar over the game: the commands stay reachable by their
  // shortcuts.
  SetMenuBarVisible(false);
  // Escape pauses the game; it never closes its window.
  SetClosesWithKeyboard(false);
}

void wndMain::CreateControls() {
  if (cvsGame_.IsNil()) _CreateControls0();
}

void wndMain::_CreateControls0() {
  auto surface = fw::New<Veltane::GameSurface>(Self());
  cvsGame_ = surface;
  surface->SetBounds(0, 0, kPlayfieldWidth, kPlayfieldHeight);
  surface->SetVisible(true);
  surface->SetEraseBackground(true);
  surface->SetStretchBackdrop(false);
  // The handlers reach the window through a weak link: the surface lives
  // as long as the window, but its events may come while the window goes.
  fw::WeakRef<fw::Window> weak = Self();
  auto with = [weak](auto fn) {
    return [weak, fn](auto&&... args) {
      if (auto w = weak.Value().As<wndMain>()) (w.get()->*fn)(std::forward<decltype(args)>(args)...);
    };
  };
  static_cast<RBGL::RBGLCanvas&>(*surface).Open = with(&wndMain::cvsGame_Open);
  surface->MouseEnter = with(&wndMain::cvsGame_MouseEnter);
  surface->MouseExit = with(&wndMain::cvsGame_MouseExit);
  static_cast<fw::Canvas&>(*surface).MouseMove = with(&wndMain::cvsGame_MouseMove);
  surface->MouseDown = with(&wndMain::cvsGame_MouseDown);
  Event_Resized();
}

void wndMain::AddMenuHandlers() {
  if (menuHandlersAdded_) return;
  menuHandlersAdded_ = true;
  AddStandardMenuHandlers();
}

fw::Ref<Veltane::GameSurface> wndMain::cvsGame() {
  CreateControls();
  return cvsGame_;
}

void wndMain::LoadGame() {
  auto surface = cvsGame();
  Veltane::Catalogues::LoadAll();
  surface->SetPage(Veltane::Screens::LoadScreen("loading"));
}

void wndMain::CoverScreen() {
  SetFullScreen(true);
  if (fw::Screens::ScreenCount() < 1) return;
  const fw::ScreenInfo screen = fw::Screens::Screen(0);
  if (Left() == screen.Left && Top() == screen.Top && Width() == screen.Width && Height() == screen.Height) return;
  SetLeft(screen.Left);
  SetTop(screen.Top);
  SetSize(screen.Width, screen.Height);
}

int64_t wndMain::PlayfieldHeight() { return cvsGame_ ? cvsGame_->Height() : kPlayfieldHeight; }

wndMain::Placement wndMain::PlaceFor(int windowWidth, int windowHeight) {
  Placement p;
  if (windowWidth > 0 && windowHeight > 0) {
    p.scale = std::min(static_cast<double>(windowWidth) / kPlayfieldWidth,
                       static_cast<double>(windowHeight) / kPlayfieldHeight);
  }
  p.left = static_cast<int>((windowWidth - kPlayfieldWidth * p.scale) * 0.5);
  p.top = static_cast<int>((windowHeight - kPlayfieldHeight * p.scale) * 0.5);
  return p;
}

void wndMain::Event_Resized() {
  if (cvsGame_.IsNil()) return;
  const Placement p = PlaceFor(Width(), Height());
  cvsGame_->SetDisplayScale(p.scale);
  cvsGame_->SetBounds(p.left, p.top, kPlayfieldWidth, kPlayfieldHeight);
}

void wndMain::Event_Close() {
  fw::Keyboard::RemovePressListener(pressListener_);
  pressListener_ = 0;
  shortcutsPressed_.clear();
  menuKeyPressed_ = false;
  tmrShortcuts_->SetRunMode(fw::Timer::RunModes::Off);
  fw::Cursors::Show();
  // The game window is the program: closed from outside (the window
  // manager's close), it ends the program as Quit does, whatever utility
  // window stands over it; otherwise that window would stay over a black
  // screen.
  if (auto* application = fw::Application::Current(); application && !application->Quitting())
    application->Quit(0);
}

void wndMain::cvsGame_Open() {
  if (cvsGame_) fw::Cursors::SetInvisible(*cvsGame_);
}

void wndMain::cvsGame_Activate() {
  // Full screen already keeps the desktop's panels out of the way here; the
  // display mode is what activation changes.
  Engine::ChangeResolution();
}

void wndMain::cvsGame_Deactivate() {
  if (cvsGame_) {
    // Only a game still being played pauses; a game that is over (its
    // new-high-score window takes the focus) has nothing to pause.
    auto play = cvsGame_->Page().As<Veltane::GameScreen>();
    if (play && !play->IsGameOver()) play->SetPaused(true);
  }
  fw::Cursors::Show();
  Engine::RestoreResolution();
}

namespace {

constexpr int kKeyF10 = 0x6D;
// The menu bar's pop-up is open (one at a time for the process).
bool gMenuPopupOpen = false;

// The virtual key code of a shortcut's key character (the original
// platform's codes, as the keyboard state reads them); -1 for none.
int KeyCodeOf(char c) {
  static constexpr const char* kLetters = "asdfhgzxcv_bqweryt";
  c = fw::AsciiLowercase(c);
  for (int i = 0; kLetters[i]; ++i)
    if (kLetters[i] == c && c != '_') return i;
  switch (c) {
    case 'o': return 0x1F;
    case 'u': return 0x20;
    case 'i': return 0x22;
    case 'p': return 0x23;
    case 'l': return 0x25;
    case 'j': return 0x26;
    case 'k': return 0x28;
    case 'n': return 0x2D;
    case 'm': return 0x2E;
    case ',': return 0x2B;
    case '/':
    case '?': return 0x2C;
    case '.': return 0x2F;
    case '\\':
    case '|': return 0x2A;
    default: return -1;
  }
}

}  // namespace

void wndMain::ShortcutKeyPressed(int64_t code) {
  // The modifiers themselves are no shortcut keys.
  if (code >= 0x36 && code <= 0x3E) return;
  if (IsClosed() || !Visible()) return;
  if (code == kKeyF10) {
    if (IsActiveWindow()) {
      menuKeyPressed_ = true;
      tmrShortcuts_->SetRunMode(fw::Timer::RunModes::Single);
    }
    return;
  }
  if (!fw::Keyboard::AsyncCommandKey()) return;
  shortcutsPressed_.push_back({code, fw::Keyboard::AsyncShiftKey(), IsActiveWindow()});
  tmrShortcuts_->SetRunMode(fw::Timer::RunModes::Single);
}

void wndMain::RunShortcuts() {
  const std::vector<ShortcutPress> presses = std::move(shortcutsPressed_);
  shortcutsPressed_.clear();
  const bool menuKey = std::exchange(menuKeyPressed_, false);
  const fw::Ref<fw::MenuBar> bar = fw::MenuBar::Current();
  if (!bar || IsClosed()) return;
  // Collect first: a command may change the menu bar or close this window.
  std::vector<fw::Ref<fw::MenuItem>> pressed;
  std::function<void(const fw::Ref<fw::MenuItem>&, const ShortcutPress&)> walk =
      [&](const fw::Ref<fw::MenuItem>& menu, const ShortcutPress& press) {
        for (int i = 0; i < menu->Count(); ++i) {
          const fw::Ref<fw::MenuItem> item = menu->Item(i);
          if (item->Count() > 0) {
            walk(item, press);
            continue;
          }
          // Over a dialog only quitting makes sense: the window's own commands
          // would act on the game beneath it.
          if (!press.inFront && !item.As<fw::QuitMenuItem>()) continue;
          const std::string& shortcut = item->Shortcut();
          if (shortcut.rfind("Cmd+", 0) != 0) continue;
          const std::string rest = shortcut.substr(4);
          const bool shift = rest.rfind("Shift+", 0) == 0;
          const std::string key = shift ? rest.substr(6) : rest;
          // "?" and "|" are typed with Shift on most keyboards, on the slash
          // and backslash keys.
          if (key.size() != 1 || (shift != press.shift && key != "?" && key != "|")) continue;
          if (KeyCodeOf(key[0]) == press.code) pressed.push_back(item);
        }
      };
  for (const ShortcutPress& press : presses) walk(bar, press);
  const fw::Ref<fw::Window> keep = Self();
  for (const auto& item : pressed) {
    fw::MenuCommands::EnableMenuItems(this);
    if (item->Enabled()) fw::MenuCommands::Dispatch(item, this);
  }
  if (menuKey && !IsClosed()) ShowMenuBarPopup();
}

void wndMain::cvsGame_MouseEnter() { fw::Cursors::Hide(); }

void wndMain::cvsGame_MouseExit() {
  // While a game is played the weapon is the pointer, drawn on the
  // playfield only: on a screen of other proportions the pointer would go on
  // into the black bars beside the field with the weapon cut off at the
  // field's edge, or gone. There the pointer stays on the field, as on a
  // screen of the field's own size.
  if (cvsGame_ && IsActiveWindow() && !gMenuPopupOpen) {
    auto play = cvsGame_->Page().As<Veltane::GameScreen>();
    if (play && play->Running() && !play->Paused() && !play->IsGameOver() &&
        fw::ControlMouse::KeepPointerWithin(*cvsGame_))
      return;
  }
  fw::Cursors::Show();
}

void wndMain::cvsGame_MouseMove(int, int) {
  // Over the surface only while this window is the active one: a dialog in
  // front keeps its pointer.
  if (IsActiveWindow()) fw::Cursors::Hide();
}

bool wndMain::MenuPopupOpen() { return gMenuPopupOpen; }

void wndMain::ShowMenuBarPopup() {
  if (gMenuPopupOpen) return;
  const fw::Ref<fw::MenuBar> bar = fw::MenuBar::Current();
  auto page = cvsGame()->Page().As<Veltane::VeltaneScreen>();
  if (!bar || !page || !fw::Equals(page->Name(), "menu")) return;
  const fw::Ref<fw::Window> keep = Self();
  fw::MenuCommands::EnableMenuItems(this);
  fw::Cursors::Show();
  fw::Ref<fw::MenuItem> chosen;
  {
    const fw::FlagScope open(gMenuPopupOpen);
    chosen = fw::PopUpMenu(bar);
  }
  // The press that opened the menu, and the clicks made in it, are not the
  // game's: no button may take them once the menu has gone.
  fw::Keyboard::ResetState();
  if (chosen && chosen->Enabled()) fw::MenuCommands::Dispatch(chosen, this);
}

void wndMain::cvsGame_MouseDown(int64_t, int64_t) {
  if (fw::Mouse::IsContextualClick()) ShowMenuBarPopup();
}
