#include "app/wndMain.h"

#include "app/Engine.h"

#include "game/content/Levels.h"
#include "game/content/Powerups.h"
#include "game/content/Weapons.h"
#include "game/enemies/Bugs.h"
#include "game/play/GameScreen.h"
#include "game/play/HUD.h"
#include "game/screens/GameSurface.h"
#include "game/screens/Screens.h"

#include "framework/Color.h"
#include "framework/Cursors.h"
#include "framework/Screen.h"

#include <algorithm>

wndMain::wndMain() {
  Layout();
  AddMenuHandlers();
  Events.Resized = [this] { Event_Resized(); };
  Events.Close = [this] { Event_Close(); };
  Events.Activate = [this] { cvsGame_Activate(); };
  Events.Deactivate = [this] { cvsGame_Deactivate(); };
}

wndMain::~wndMain() = default;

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
  Veltane::Screens::LoadList();
  Veltane::Levels::LoadList();
  Veltane::Bugs::LoadList();
  Veltane::Weapons::LoadList();
  Veltane::Powerups::LoadList();
  Veltane::HUD::Load();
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

void wndMain::Event_Close() { fw::Cursors::Show(); }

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

void wndMain::cvsGame_MouseEnter() { fw::Cursors::Hide(); }

void wndMain::cvsGame_MouseExit() { fw::Cursors::Show(); }

void wndMain::cvsGame_MouseMove(int, int) {
  // Over the surface only while this window is the active one: a dialog in
  // front keeps its pointer.
  if (IsActiveWindow()) fw::Cursors::Hide();
}
