/*
 * Gives the program's windows common handling of events, activation, placement, floating windows
 * and the standard menus. The constructor routes the framework's window events to the Event_
 * methods, which do the shared work and raise the matching entry in Events. Placement is worked
 * out here but handed to a resize timer, and closing out of full screen goes through a second
 * timer. Both timers hold a link back to the window that must be cut when it closes or is
 * destroyed. The toolbar is looked up among the controls whenever a menu needs it, so it is not
 * cached.
 */
#include "ui/WindowTVX.h"

#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/controls/Control.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/Label.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/PushButton.h"
#include "framework/base/ScopeGuard.h"
#include "framework/controls/Screen.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include "core/CorePreferences.h"
#include "core/GlobalMethods.h"

#include "ui/CoreBasicUI.h"
#include "ui/CrossToolbarBaseTVX.h"
#include "ui/ExtensionRectControl.h"
#include "ui/TimerWindowResizeWait.h"
#include "ui/TimerWindowWaitNotFullScreen.h"
#include "ui/UndoResettableTVX.h"
#include "ui/WindowTVX_NSWindowDelegate.h"

#include <cmath>
#include <string>

namespace {

// Val: the leading decimal number of a text, 0 when it has none.
double ValOf(const std::string& text) { return fw::Val(text); }

// Gives nil without a menu bar, which is why callers test the item before using it.
fw::Ref<fw::MenuItem> Item(std::string_view name) {
  fw::Ref<fw::MenuBar> bar = fw::MenuBar::Current();
  if (bar.IsNil()) return nullptr;
  return bar->Lookup(name);
}

struct ScreenTotals {
  int64_t width = 0;
  int64_t height = 0;
};

// Adds up all screens in both directions, whatever their arrangement: two of 1920 by 1080 give
// 3840 by 2160. The placement limits below work with these sums.
ScreenTotals Totals() {
  ScreenTotals t;
  const int n = fw::Screens::ScreenCount();
  for (int i = 0; i < n; ++i) {
    const fw::ScreenInfo s = fw::Screens::Screen(i);
    t.width += s.Width;
    t.height += s.Height;
  }
  return t;
}

int64_t MenuBarHeight() {
  // Menus sit inside the windows here; no system bar takes screen room.
  return fw::Application::Current() ? GlobalMethods::GetMenuBarHeight() : 0;
}

}  // namespace

// ------------------------------------------------------------ construction

WindowTVX::WindowTVX() {
  // The program's windows live while they are shown, whoever made them.
  SetKeptWhileShown(true);
  // Escape and Ctrl+W close every window of the program, as users of a
  // desktop expect of its utility windows and dialogs; a window that uses
  // them otherwise turns this off.
  SetClosesWithKeyboard(true);
  // Runs before the event handlers are attached, because several of them use the timers without a
  // null test.
  InitializeWindow();
  // Automatic window tabbing does not exist on this system; nothing to turn off.
  fw::Window::Open = [this] { Event_Open(); };
  // From here on a subclass or owner should use Events; replacing one of these framework handlers
  // would cut out the shared work behind it.
  fw::Window::Activated = [this] { Event_Activate(); };
  fw::Window::Deactivated = [this] { Event_Deactivate(); };
  fw::Window::Resized = [this] { Event_Resized(); };
  fw::Window::Resizing = [this] { Event_Resizing(); };
  fw::Window::Moved = [this] { Event_Moved(); };
  fw::Window::Paint = [this](fw::Graphics& g) { Event_Paint(g); };
  fw::Window::Maximized = [this] { Event_Maximize(); };
  fw::Window::Restored = [this] { Event_Restore(); };
  // True keeps the window open.
  fw::Window::CancelClose = [this](bool quitting) { return Event_CancelClose(quitting); };
  fw::Window::Closed = [this] { Event_Close(); };
  fw::Window::EnableMenuItems = [this] { Event_EnableMenuItems(); };
}

// A window can be destroyed without Event_Close having run, so the timers are stopped and their
// links to it cleared here too.
WindowTVX::~WindowTVX() {
  if (tmrWindowResizeWait_) {
    tmrWindowResizeWait_->SetRunMode(fw::Timer::RunModes::Off);
    tmrWindowResizeWait_->xInterface = nullptr;
  }
  if (tmrWindowWaitNotFullScreen_) {
    tmrWindowWaitNotFullScreen_->SetRunMode(fw::Timer::RunModes::Off);
    tmrWindowWaitNotFullScreen_->xInterface = nullptr;
  }
}

// May be called any number of times; the flag lets only the first call build the objects. Handlers
// call it before using a timer, and since the flag stays set, a call after closing does not bring
// the links back.
void WindowTVX::InitializeWindow() {
  if (hasInitialized_) return;
  hasInitialized_ = true;
  tmrWindowResizeWait_ = std::make_unique<TimerWindowResizeWait>();
  tmrWindowResizeWait_->xInterface = this;
  tmrWindowWaitNotFullScreen_ = std::make_unique<TimerWindowWaitNotFullScreen>();
  tmrWindowWaitNotFullScreen_->xInterface = this;
  // Stays off until Event_CancelClose starts it.
  tmrWindowWaitNotFullScreen_->SetRunMode(fw::Timer::RunModes::Off);
  xNSWindowDeletegate_ = std::make_unique<WindowTVX_NSWindowDelegate>(*this);
  xNSWindowDeletegate_->xInterface = this;
}

void WindowTVX::ActivateDeactivate() {
  const int n = ControlCount();
  for (int i = n - 1; i >= 0; --i) {
    fw::Ref<fw::Control> c = ControlAt(i);
    // The button bar paints its own background bands, so it is redrawn without erasing first.
    if (ExtensionRectControl::ControlClassMatchesTVX(c, "UtilityButtonBar")) {
      c->Invalidate(false);
    } else {
      // Every other control repaints itself with its background: canvases
      // and lists alike.
      c->Invalidate(true);
    }
  }
}

// ------------------------------------------------------------ window events

void WindowTVX::Event_Open() {
  // Controls are checked before Events.Open, so the debug log shows their sizes before the
  // window's own Open handler can alter them.
  const int n = ControlCount();
  for (int i = 0; i < n; ++i) {
    fw::Ref<fw::Control> c = ControlAt(i);
    AdjustControlHeightForWin32TVX(c);
    DebugCheckControlHeightsMacTVX(c);
  }
  CoreBasicUI::WindowMenuCreate();
  Events.Open();
}

void WindowTVX::Event_Activate() {
  CoreBasicUI::WindowMenuCreate();
  // Set before the repaint and the event, so that code run by either already sees the new state.
  // Event_Deactivate keeps the same order.
  IsActive = true;
  ActivateDeactivate();
  Events.Activate();
}

void WindowTVX::Event_Deactivate() {
  CoreBasicUI::WindowMenuCreate();
  IsActive = false;
  ActivateDeactivate();
  Events.Deactivate();
}

void WindowTVX::Event_Resized() {
  Events.Resized();
  // Makes sure the timer exists before it is read on the next line.
  InitializeWindow();
  // A resize wait under way looks at once instead of at its next firing.
  if (tmrWindowResizeWait_->RunMode() != fw::Timer::RunModes::Off) tmrWindowResizeWait_->Poll();
}

void WindowTVX::Event_Resizing() {
  Events.Resizing();
  InitializeWindow();
}

void WindowTVX::Event_Moved() {
  // Set by Event_Restore and cleared by the first move after it.
  isRestoring_ = false;
  Events.Moved();
}

void WindowTVX::Event_Paint(fw::Graphics& g) { Events.Paint(g); }

void WindowTVX::Event_Maximize() {
  // Kept from the framework's events rather than asked for; _WindowZoom_Action decides by it
  // whether to zoom or restore.
  IsMaximizedTVX = true;
  Events.Maximize();
}

void WindowTVX::Event_Restore() {
  isRestoring_ = true;
  IsMaximizedTVX = false;
  Events.Restore();
}

// Answers in a fixed order. The window's own handler may refuse first; a wait for full screen to
// end refuses next; a window in full screen then starts leaving it, starts the wait and refuses
// this attempt. The close that finally succeeds comes through Interface_CloseAsFullScreenExited.
bool WindowTVX::Event_CancelClose(bool appQuitting) {
  if (Events.CancelClose(appQuitting)) return true;
  if (tmrWindowWaitNotFullScreen_ &&
      tmrWindowWaitNotFullScreen_->RunMode() == fw::Timer::RunModes::Multiple)
    return true;
  // During that later close closingAfterWait_ is set, so the window is not sent round the
  // full-screen exit again even if macFullScreen_ has not been cleared yet.
  if (!macFullScreen_ || closingAfterWait_) return false;
  ToggleFullScreen();
  tmrWindowWaitNotFullScreen_->StartWaiting();
  return true;
}

void WindowTVX::Event_Close() {
  // Floaters a sheet of this window hid come back, unless they were shown
  // again or closed meanwhile.
  for (const fw::WeakRef<fw::Window>& weak : hiddenWindows_) {
    // The list holds weak references, so a floater destroyed meanwhile gives nil here and is
    // passed over.
    fw::Ref<fw::Window> w = weak.Value();
    if (w.IsNil() || w->IsClosed()) continue;
    // The qualified call bypasses an overriding Show such as the one below, so bringing a floater
    // back does not also activate the application.
    if (!w->Visible()) w->fw::Window::Show();
  }
  // Set before the menu is rebuilt and before Events.Close, so both can tell that the window is
  // really going.
  ClosedForSureTVX = true;
  InitializeWindow();
  // With both timers off and unlinked, neither can call back into a closed window.
  tmrWindowResizeWait_->SetRunMode(fw::Timer::RunModes::Off);
  tmrWindowResizeWait_->xInterface = nullptr;
  tmrWindowWaitNotFullScreen_->SetRunMode(fw::Timer::RunModes::Off);
  tmrWindowWaitNotFullScreen_->xInterface = nullptr;
  CoreBasicUI::WindowMenuCreate();
  Events.Close();
}

// ------------------------------------------------------------ showing

bool WindowTVX::ActivationWanted() {
  // Activation is skipped only when the policy is 0, the application is already in front and it is
  // not an agent application.
  if (CoreBasicUI::ActivationPolicy != 0) return true;
  if (!CoreBasicUI::ApplicationIsFrontmost()) return true;
  return CoreBasicUI::IsAgentApplication;
}

// The text parameter is ignored. With skipActivation the window appears without bringing the
// application forward.
void WindowTVX::Show(const std::string& /*unused*/, bool skipActivation) {
  fw::Window::Show();
  if (!skipActivation && ActivationWanted()) {
    CoreBasicUI::ActivateApplication();
    // Bringing the others forward goes by the order in which they were last
    // active, which the window system has not yet updated for this one: the
    // window just shown would end up behind them (behind the full-screen game).
    Activate();
  }
}

void WindowTVX::ShowModal() {
  // Activates before showing, the reverse of Show.
  if (ActivationWanted()) CoreBasicUI::ActivateApplication();
  fw::Window::ShowModal();
}

// Hides global floating and movable modal windows and remembers them for Event_Close to show
// again.
void WindowTVX::HideFloaters() {
  // Counts down so that no window is skipped should the list get shorter while windows are being
  // hidden.
  for (int i = fw::Window::WindowCount() - 1; i >= 0; --i) {
    fw::Ref<fw::Window> w = fw::Window::WindowAt(i);
    if (w.IsNil()) continue;
    if (w->Type() == kGlobalFloating || w->Type() == kMovableModal) {
      // Remembered weakly, so this window does not keep a floater alive.
      hiddenWindows_.emplace_back(w);
      w->Hide();
    }
  }
  // Tells that the hiding was done, not that it found a window to hide.
  HasHiddenFloaters = true;
}

void WindowTVX::ShowWithin(const fw::Ref<fw::Window>& parent, int placement) {
  // Optional here, through HideFloatersWhenShowWithin, while ShowModalWithin does it every time.
  if (HideFloatersWhenShowWithin) HideFloaters();
  fw::Window::ShowWithin(parent, placement);
}

void WindowTVX::ShowModalWithin(const fw::Ref<fw::Window>& parent) {
  HideFloaters();
  fw::Window::ShowModalWithin(parent);
}

// Maps styles 1, 2 and 3 to 4, 5 and 3. Any other style leaves the current behaviour as it was.
void WindowTVX::SetAnimationStyle(int style) {
  switch (style) {
    case 1:
      animationBehavior_ = 4;
      break;
    case 2:
      animationBehavior_ = 5;
      break;
    case 3:
      animationBehavior_ = 3;
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ placement

void WindowTVX::PositionWindowStrTVX(const std::string& top, const std::string& left,
                                     const std::string& width, const std::string& height) {
  // Fractions are cut off towards zero, so "120.7" becomes 120 and "-5.9" becomes -5. A text
  // without a number gives 0, which the corrections below then treat like any other value.
  WindowDimensionsTVX d;
  d.Top = static_cast<int64_t>(std::trunc(ValOf(top)));
  d.Left = static_cast<int64_t>(std::trunc(ValOf(left)));
  d.Width = static_cast<int64_t>(std::trunc(ValOf(width)));
  d.Height = static_cast<int64_t>(std::trunc(ValOf(height)));
  FixTopLeftTVX(d);
  // An empty text and "0" both read as 0; the Given flags are what tells them apart for the timer.
  d.TopGiven = !top.empty();
  d.LeftGiven = !left.empty();
  FixWidthHeightTVX(d);
  d.WidthGiven = !width.empty();
  d.HeightGiven = !height.empty();
  InitializeWindow();
  // The window is not given its new size here. The corrected dimensions go to the timer, which
  // Event_Resized also polls while it is running.
  tmrWindowResizeWait_->BeginWaitForSize(*this, d);
}

// Corrects a stored position that would put the window out of reach, for instance after a screen
// was removed. Only d is changed, not the window.
void WindowTVX::FixTopLeftTVX(WindowDimensionsTVX& d) {
  const ScreenTotals t = Totals();
  const int64_t frame = GetWindowFrameHeight();
  // Leaves a strip of 10 showing: a window 400 wide stored at -500 goes to -390.
  if (d.Left < -static_cast<int64_t>(Width())) d.Left = 10 - Width();
  // Keeps the title bar below the menu bar: with a frame of 30 and no menu bar the top is at least
  // 30.
  d.Top = std::max(d.Top, MenuBarHeight() + frame);
  if (d.Top > t.height - frame) d.Top = t.height - frame;
  // At a total width of 3840, a left of 4000 becomes 3830.
  if (d.Left > t.width) d.Left = t.width - 10;
}

void WindowTVX::FixWidthHeightTVX(WindowDimensionsTVX& d) {
  const ScreenTotals t = Totals();
  // The maximum is applied after the minimum, so it wins if the two contradict each other.
  int64_t w = std::min<int64_t>(std::max<int64_t>(d.Width, MinimumWidth()), MaximumWidth());
  int64_t h = std::min<int64_t>(std::max<int64_t>(d.Height, MinimumHeight()), MaximumHeight());
  // With a total height of 1080, a frame of 30 and no menu bar, a height of 1200 becomes 1050. The
  // room for frame and menu bar is taken off only when the height exceeds the total.
  if (h > t.height) h = t.height - GetWindowFrameHeight() - MenuBarHeight();
  w = std::min(w, t.width);
  // Looks at where the window is now, not at d.Left, and moves it at once.
  if (Left() < -w) SetLeftTVX(10 - w);
  d.Width = w;
  d.Height = h;
}

// Centres across screen 0 but puts only a third of the free height above the window, so it sits
// higher than the middle.
void WindowTVX::SetWindowCenterTVX() {
  const fw::ScreenInfo s = fw::Screens::Screen(0);
  const int64_t frame = GetWindowFrameHeight();
  // With 1000 available, a window height of 400, a frame of 30 and no menu bar, this is 30 + 570 /
  // 3 = 220.
  const double third =
      static_cast<double>(frame + MenuBarHeight()) +
      static_cast<double>(s.AvailableHeight - Height() - frame) / 3.0;
  // Never higher than the available area's top plus the frame, even when the window is taller than
  // the screen and the third turns negative.
  const int64_t top = std::max<int64_t>(s.AvailableTop + frame, static_cast<int64_t>(std::trunc(third)));
  const auto left = static_cast<int64_t>(std::trunc(s.Width * 0.5 - Width() * 0.5));
  SetTopTVX(top);
  SetLeftTVX(left);
}

// Finds the screen that shows the largest share of the window, or -1 when it lies on none. A
// window 800 by 600 at left 1600, on two 1920 wide screens side by side, has 0.4 on the first and
// 0.6 on the second, so the answer is 1.
int64_t WindowTVX::ScreenIndexTVX() {
  const int64_t h = Height();
  const int64_t w = Width();
  const int64_t area = h * w;
  const int n = fw::Screens::ScreenCount();
  int64_t best = -1;
  double bestShare = 0;
  for (int i = 0; i < n; ++i) {
    const fw::ScreenInfo s = fw::Screens::Screen(i);
    int64_t l = Left() - s.Left;
    int64_t r = std::min<int64_t>(l + w, s.Width);
    int64_t t = Top() - s.Top;
    int64_t b = std::min<int64_t>(t + h, s.Height);
    // Clamped only after r and b are worked out: in that example l is -320 on the second screen,
    // and clamping it first would make r 800 instead of 480.
    l = std::max<int64_t>(l, 0);
    t = std::max<int64_t>(t, 0);
    // Each extent is tested by itself, because two negative ones would multiply to a positive
    // area.
    const int64_t overlap = (r - l < 0 || b - t < 0) ? 0 : (b - t) * (r - l);
    // A window wholly on one screen needs no further search.
    if (overlap == area) return i;
    const double share = area > 0 ? static_cast<double>(overlap) / static_cast<double>(area) : 0;
    // On equal shares the screen with the lower index is kept.
    if (share > bestShare) {
      bestShare = share;
      best = i;
    }
  }
  return best;
}

void WindowTVX::GetWindowRect(int64_t& top, int64_t& left, int64_t& width, int64_t& height) {
  top = Top();
  left = Left();
  width = Width();
  height = Height();
}

int64_t WindowTVX::GetWindowFrameHeight() { return FrameHeight(); }

// These setters take the 64-bit values of the placement arithmetic and narrow them to the
// framework's int.
void WindowTVX::SetTopTVX(int64_t value) { SetTop(static_cast<int>(value)); }
void WindowTVX::SetLeftTVX(int64_t value) { SetLeft(static_cast<int>(value)); }
void WindowTVX::SetWidthTVX(int64_t value) { SetWidth(static_cast<int>(value)); }
void WindowTVX::SetHeightTVX(int64_t value) { SetHeight(static_cast<int>(value)); }

void WindowTVX::Interface_PositioningComplete() {
  if (GlobalMethods::DebuggingEnabledTVX()) fw::System::DebugLog("WindowTVX.PositioningComplete");
  Events.PositioningComplete();
}

void WindowTVX::Interface_GetWindowRect(int64_t& top, int64_t& left, int64_t& width,
                                        int64_t& height) {
  GetWindowRect(top, left, width, height);
}

// ------------------------------------------------------------ full screen

void WindowTVX::Interface_CloseAsFullScreenExited() {
  // Holds closingAfterWait_ only for the length of this Close. The handler in Events.CancelClose
  // is asked again, and the wait timer must already be out of its Multiple mode, or
  // Event_CancelClose still refuses.
  const fw::FlagScope closing(closingAfterWait_);
  Close();
}

// ------------------------------------------------------------ menus

void WindowTVX::Event_EnableMenuItems() {
  // Items are only switched on here according to what the window offers; none is disabled.
  if (HasMinimizeButton())
    if (auto i = Item("WindowMinimize")) i->SetEnabled(true);
  if (HasMaximizeButton())
    if (auto i = Item("WindowZoom")) i->SetEnabled(true);
  // Close is on wherever its shortcut closes the window, with or without a
  // close box.
  if (HasCloseButton() || ClosesWithKeyboard())
    if (auto i = Item("FileClose")) i->SetEnabled(true);
  // All four marks are cleared first, so a window without a toolbar shows none and a changed mode
  // leaves no old mark behind.
  for (const char* name : {"ToolbarViewIcons", "ToolbarViewIconsText", "ToolbarViewText", "ToolbarViewSmall"})
    if (auto i = Item(name)) i->SetHasCheckMark(false);
  if (fw::Ref<CrossToolbarBaseTVX> tb = GetToolbarTVX()) {
    if (auto i = Item("ViewHideShowToolbar")) {
      i->SetValue(tb->ToolbarVisible() ? "Hide Toolbar" : "Show Toolbar");
      i->SetEnabled(true);
    }
    // The item is made visible and enabled only for a toolbar that can be customised.
    if (auto i = Item("ViewCustomizeToolbar"); i && tb->IsCustomizable()) {
      if (!i->Visible()) i->SetVisible(true);
      i->SetEnabled(true);
    }
    for (const char* name : {"ToolbarViewIcons", "ToolbarViewText", "ToolbarViewIconsText", "ToolbarViewSmall"})
      if (auto i = Item(name)) i->SetEnabled(true);
    const int64_t mode = tb->ViewMode();
    // Mode 3 is text and 2 is icons; any other value is marked as icons with text.
    const char* checked = mode == 3 ? "ToolbarViewText" : mode == 2 ? "ToolbarViewIcons" : "ToolbarViewIconsText";
    if (auto i = Item(checked)) i->SetHasCheckMark(true);
    // Size is separate from mode, so the small item can be marked along with one of the other
    // three.
    if (tb->ViewSize() == 2)
      if (auto i = Item("ToolbarViewSmall")) i->SetHasCheckMark(true);
  }
  // Raised last, so the window's own handler can overrule what was set above.
  Events.EnableMenuItems();
}

// Like the other menu actions below, returns true to report the item as handled, even when there
// was no toolbar to act on.
bool WindowTVX::_WindowMinimize_Action() {
  MinimizeTVX();
  return true;
}

bool WindowTVX::_WindowZoom_Action() {
  if (IsMaximizedTVX) {
    Restore();
  } else {
    MaximizeTVX();
  }
  return true;
}

bool WindowTVX::_FileClose_Action() {
  Close();
  return true;
}

bool WindowTVX::_ViewHideShowToolbar_Action() {
  if (auto tb = GetToolbarTVX()) tb->SetToolbarVisible(!tb->ToolbarVisible());
  return true;
}

bool WindowTVX::_ViewCustomizeToolbar_Action() {
  if (auto tb = GetToolbarTVX()) tb->ShowCustomizationSheet();
  return true;
}

bool WindowTVX::_ToolbarViewIcons_Action() {
  // The numbers passed to SetViewMode by these three actions must match those
  // Event_EnableMenuItems reads for its check marks: 1 icons with text, 2 icons, 3 text.
  if (auto tb = GetToolbarTVX()) tb->SetViewMode(2);
  return true;
}

bool WindowTVX::_ToolbarViewText_Action() {
  if (auto tb = GetToolbarTVX()) tb->SetViewMode(3);
  return true;
}

bool WindowTVX::_ToolbarViewIconsText_Action() {
  if (auto tb = GetToolbarTVX()) tb->SetViewMode(1);
  return true;
}

bool WindowTVX::_ToolbarViewSmall_Action() {
  // Switches between 2 and 1; any size other than 2 becomes 2.
  if (auto tb = GetToolbarTVX()) tb->SetViewSize(tb->ViewSize() == 2 ? 1 : 2);
  return true;
}

void WindowTVX::AddStandardMenuHandlers() {
  // Through the window's own overridable operations, so a subclass's
  // version runs.
  AddMenuHandler("WindowMinimize", [this] { return _WindowMinimize_Action(); });
  // The names must equal those in Event_EnableMenuItems, or an item would be enabled without doing
  // anything.
  AddMenuHandler("WindowZoom", [this] { return _WindowZoom_Action(); });
  AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
  AddMenuHandler("ViewHideShowToolbar", [this] { return _ViewHideShowToolbar_Action(); });
  AddMenuHandler("ViewCustomizeToolbar", [this] { return _ViewCustomizeToolbar_Action(); });
  AddMenuHandler("ToolbarViewIcons", [this] { return _ToolbarViewIcons_Action(); });
  AddMenuHandler("ToolbarViewText", [this] { return _ToolbarViewText_Action(); });
  AddMenuHandler("ToolbarViewIconsText", [this] { return _ToolbarViewIconsText_Action(); });
  AddMenuHandler("ToolbarViewSmall", [this] { return _ToolbarViewSmall_Action(); });
}

void WindowTVX::MinimizeTVX() { Minimize(); }
void WindowTVX::MaximizeTVX() { Maximize(); }
bool WindowTVX::IsMinimizedTVX() { return IsMinimized(); }
bool WindowTVX::ResizeableTVX() { return Resizeable(); }
void WindowTVX::SetResizeableTVX(bool value) { SetResizeable(value); }
// The frame buttons of the live window are the window's own buttons here;
// the window system keeps a button it shows disabled only for the zoom box.
bool WindowTVX::HasCloseBoxTVX() { return HasCloseButton(); }
void WindowTVX::SetHasCloseBoxTVX(bool value) { SetHasCloseButton(value); }
bool WindowTVX::HasMinimizeBoxTVX() { return HasMinimizeButton(); }
void WindowTVX::SetHasMinimizeBoxTVX(bool value) { SetHasMinimizeButton(value); }
bool WindowTVX::HasMaximizeBoxTVX() { return ZoomButtonEnabled(); }
void WindowTVX::SetHasMaximizeBoxTVX(bool value) { SetZoomButtonEnabled(value); }

// The first toolbar in control order, nil when there is none. Controls inside other controls are
// reached only if ControlAt lists them.
fw::Ref<CrossToolbarBaseTVX> WindowTVX::GetToolbarTVX() {
  const int n = ControlCount();
  for (int i = 0; i < n; ++i)
    if (auto tb = ControlAt(i).As<CrossToolbarBaseTVX>()) return tb;
  return nullptr;
}

// ------------------------------------------------------------ control checks

void WindowTVX::AdjustControlHeightForWin32TVX(const fw::Ref<fw::Control>& /*control*/) {}

// A debugging aid that only writes to the log and never changes a control. Canvases and image
// wells are left out because they have no standard size.
void WindowTVX::DebugCheckControlHeightsMacTVX(const fw::Ref<fw::Control>& control) {
  if (!GlobalMethods::DebuggingEnabledTVX()) return;
  if (control.IsNil()) return;
  if (ExtensionRectControl::ControlClassMatchesTVX(control, "Canvas") ||
      ExtensionRectControl::ControlClassMatchesTVX(control, "ImageWell"))
    return;
  const int64_t height = control->Height();
  const int64_t width = control->Width();
  // Starting from the present size means that a kind of control not named below is never reported.
  int64_t expectedW = width;
  int64_t expectedH = height;
  std::string suffix;
  bool skipHeight = false;
  auto matches = [&](const char* name) { return ExtensionRectControl::ControlClassMatchesTVX(control, name); };
  auto button = control.As<fw::PushButton>();
  auto label = control.As<fw::Label>();
  // The first matching branch decides.
  if (button && button->FontName() == "SmallSystem") {
    expectedH = 19;
  } else if (matches("ComboBox") && height != 20) {
    expectedH = 20;
  } else if (matches("Slider")) {
    expectedH = 23;
  } else if (label) {
    expectedH = ExtensionRectControl::GetBestHeightTVX(*label);
  } else if (matches("CheckBox")) {
    expectedH = 20;
  } else if (matches("PopupMenu")) {
    expectedH = 20;
  } else if (matches("RadioButton")) {
    expectedH = 20;
  } else if (matches("HelpButtonTVX")) {
    expectedH = 24;
    expectedW = 25;
  }
  if (label) {
    suffix = "; Contents: " + label->Value();
    // Labels in the default size may hold several lines: a System label 51 high is three lines of
    // 17, a SmallSystem one 42 high is three of 14, and both are accepted whatever best height was
    // worked out.
    if (label->FontSize() == 0 &&
        ((label->FontName() == "System" && height % 17 == 0) ||
         (label->FontName() == "SmallSystem" && height % 14 == 0)))
      skipHeight = true;
  }
  const std::string path = ExtensionRectControl::PathToControlTVX(control);
  if (!skipHeight && expectedH != height)
    fw::System::DebugLog("Invalid Control Height (is: " + std::to_string(height) + "; should be: " +
                         std::to_string(expectedH) + ") on " + path + suffix);
  // Widths are reported only while the Option key is held, and only the help button has an
  // expected width that can differ.
  if (fw::Keyboard::AsyncOptionKey() && expectedW != width)
    fw::System::DebugLog("Invalid Control Width (is: " + std::to_string(width) + "; should be: " +
                         std::to_string(expectedW) + ") on " + path + suffix);
}

// Restarts the history of each control that implements UndoResettableTVX and passes over the rest.
// Meant for after a form has been filled, so that undo cannot bring back the texts from before.
void WindowTVX::ResetUndo() {
  const int n = ControlCount();
  for (int i = 0; i < n; ++i) {
    if (auto u = ControlAt(i).As<UndoResettableTVX>()) u->ResetUndoHistory();
  }
}

fw::Ref<fw::FolderItem> WindowTVX::GetWindowFileTVX() {
  // The title bar's proxy icon does not exist here; the file kept is the
  // window's file either way.
  return xAssociatedFileWin32_;
}

// Only stores the reference for GetWindowFileTVX; title and contents of the window stay as they
// are.
void WindowTVX::SetWindowFileTVX(const fw::Ref<fw::FolderItem>& file) { xAssociatedFileWin32_ = file; }
