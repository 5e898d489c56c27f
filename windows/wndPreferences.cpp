/*
 * Builds the preferences window in code, fills its checkboxes from the stored preferences and
 * writes each click back. A pane switch runs through ChangeTitle, which either sizes the window at
 * once or starts two timers: resizeStepper_ moves the height step by step, and tmrChangePaneCheck_
 * watches for the final size and then shows the page. Both timers work from the target kept in
 * tmrChangePaneCheck_. A new window must get its toolbar before its opening pane is chosen,
 * because making the toolbar decides whether the Debug pane is offered.
 */
#include "windows/wndPreferences.h"

#include "windows/ControlLayout_p.h"

#include "windows/ccDebugSettings.h"
#include "windows/ccSoftwareUpdate.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/GlobalMethods.h"
#include "core/HTTPSocketTVX.h"
#include "core/ServiceHooks.h"
#include "game/content/QV_SoundManager.h"
#include "ui/CoreBasicUI.h"

#include "framework/controls/Cursors.h"
#include "framework/net/HTTPSecureSocket.h"
#include "framework/system/Keyboard.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The key for this window's stored state: the toolbar's view mode and size and the last pane are
// read under it, and the pane is stored under it at closing.
constexpr char kWindowKey[] = "WindowPreferences";
// Below the General pane's lowest control.
constexpr int kGeneralMargin = 20;
// The animated resize: a step every 10 ms, a third of the way each time.
constexpr int kResizeStepMs = 10;

// Indexed by pane number, so the order must follow kGeneral, kSoftwareUpdate, kDebug. The same
// identifiers are given to the buttons in ToolbarInitialize; one that differs would neither be
// highlighted nor answer a click.
const char* const kPaneItems[] = {"btnGeneral", "btnSoftwareUpdate", "btnDebug"};

// Lays the control out, puts it on the given page and hands the same reference back, so that the
// caller can go on setting it up. Controls that should also follow the right edge get LockRight
// afterwards.
template <class C>
fw::Ref<C> OnPage(fw::PagePanel& panel, fw::Ref<C> control, const char* name, int page, int left, int top,
                  int width, int height) {
  panel.AddControl(Laid(control, name, left, top, width, height, "LT"), page);
  return control;
}

}  // namespace

// The timers are made before any control, since the update pane's HeightChanged handler asks
// ChangingPane, which reads one of them.
wndPreferences::wndPreferences()
    : tmrChangePaneCheck_(fw::New<TimerChangePaneCheck>()), resizeStepper_(fw::New<fw::Timer>()) {
  // The title stays empty until ChangeTitle sets the one of the opening pane.
  SetTitle("");
  SetSize(481, 431);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);
  SetType(0);
  SetHasCloseButton(true);
  SetHasMinimizeButton(false);
  SetHasMaximizeButton(false);
  SetHasFullScreenButton(false);
  SetResizeable(false);
  SetMenuBarVisible(true);
  SetPlacement(kPlacementParentScreen);
  IncludeInWindowMenu = false;

  // The pages follow the window's height, so that no pane is cut off at its
  // bottom; the General controls keep their places (locked left and top).
  auto pages = fw::New<fw::PagePanel>(4);
  pages->SetName("panMain");
  pages->SetBounds(0, 0, 481, 431);
  pages->LockLeft = pages->LockTop = pages->LockRight = pages->LockBottom = true;
  AddControl(pages);
  fw::PagePanel& p = *pages;

  // In the order of the keyboard focus, top to bottom; each handler is bound
  // once the box stands unchecked in its place, so building runs none.
  auto box = [&](const char* name, int top, int width, const char* caption, void (wndPreferences::*handler)()) {
    auto check = OnPage(p, fw::New<CheckboxTVX>(), name, kGeneral, 20, top, width, 20);
    check->SetCaption(caption);
    check->Events.Action = [this, handler] { (this->*handler)(); };
  };
  box("chkEnableMusic", 14, 440, "Enable music", &wndPreferences::chkEnableMusic_Action);
  box("chkEnableSoundEffects", 42, 440, "Enable sound effects", &wndPreferences::chkEnableSoundEffects_Action);
  box("chkSwitchResolution", 70, 420, "Switch to best resolution at startup",
      &wndPreferences::chkSwitchResolution_Action);
  box("chkAutoSwitch", 98, 439, "Automatically switch to more powerful weapons",
      &wndPreferences::chkAutoSwitch_Action);
  box("chkCheatsEnabled", 126, 439, "Enable Cheats", &wndPreferences::chkCheatsEnabled_Action);
  OnPage(p, fw::New<fw::Separator>(), "Separator2", kGeneral, 20, 165, 441, 4);
  auto help = OnPage(p, fw::New<fw::PushButton>(), "btnHelp", kGeneral, 205, 181, 71, 20);
  help->SetCaption("Help");
  help->Action = [this] { btnHelp_Action(); };

  auto updates = OnPage(p, fw::New<ccSoftwareUpdate>(), "ccSoftwareUpdate1", kSoftwareUpdate, 0, 0, 481, 215);
  updates->LockRight = true;
  // A long outcome of a check makes the pane taller while it shows.
  // A pane switch under way towards it ends at its new height.
  updates->HeightChanged = [this] {
    // There are three cases. During a switch towards this pane only the target moves: if the pane
    // grows from 215 to 260, the steps go on to 260. During a switch to another pane nothing is
    // done, as PaneHeight measures afresh next time. With no switch under way, the window follows
    // at once, but only if this pane is showing.
    if (ChangingPane()) {
      if (tmrChangePaneCheck_->DestinationPanel == kSoftwareUpdate)
        tmrChangePaneCheck_->FinalHeight = PaneHeight(kSoftwareUpdate);
    } else if (panMain()->SelectedPanelIndex() == kSoftwareUpdate) {
      SetHeight(PaneHeight(kSoftwareUpdate));
    }
  };

  auto debug = OnPage(p, fw::New<ccDebugSettings>(), "ccDebugSettings1", kDebug, 0, 0, 481, 431);
  debug->LockRight = true;
  debug->assigning_values = false;

  // Checks far more often than the window is stepped, so the page appears soon after the last
  // step. Both timers stay off until ChangeTitle starts an animated change.
  tmrChangePaneCheck_->SetPeriod(1);
  tmrChangePaneCheck_->SetRunMode(fw::Timer::RunModes::Off);
  tmrChangePaneCheck_->Action = [this] { tmrChangePaneCheck_Action(); };
  resizeStepper_->SetPeriod(kResizeStepMs);
  resizeStepper_->SetRunMode(fw::Timer::RunModes::Off);
  resizeStepper_->Action = [this] { ResizeStep(); };

  auto toolbar = fw::New<CrossToolbarTVX>();
  toolbar->SetName("xToolbar");
  // It has no view of its own: its rectangle must not take the clicks meant
  // for the controls under it.
  toolbar->SetVisible(false);
  AddControl(toolbar);
  toolbar->Events.Action = [this](const fw::Ref<CrossToolbarItemTVX>& item) { xToolbar_Action(item); };

  auto winToolbar = fw::New<RBToolbarTVX>();
  winToolbar->SetName("xWinToolbar");
  winToolbar->SetVisible(false);
  AddControl(winToolbar);

  AddStandardMenuHandlers();
  Events.Open = [this] { Event_Open(); };
  Events.Activate = [this] { Event_Activate(); };
  Events.Close = [this] { Event_Close(); };
}

// The timers' actions hold a plain pointer to this window, so both timers are stopped before its
// members go; a later tick would reach a destroyed window.
wndPreferences::~wndPreferences() {
  tmrChangePaneCheck_->SetRunMode(fw::Timer::RunModes::Off);
  resizeStepper_->SetRunMode(fw::Timer::RunModes::Off);
}

// ---- Opening -----------------------------------------------------------------

void wndPreferences::ShowPreferencesWindow() {
  // A window that is already open is only shown again: it keeps its pane, and its checkboxes are
  // not read anew from the preferences.
  for (int i = 0; i < fw::Window::WindowCount(); ++i) {
    // A closed window may linger in the list until its last holder lets go.
    if (auto open = fw::Window::WindowAt(i).As<wndPreferences>(); open && !open->IsClosed()) {
      open->Show("", false);
      return;
    }
  }
  auto window = fw::New<wndPreferences>();
  window->SetKeptWhileShown(true);
  const WindowPrefs saved = CoreBasicUI::GetPrefsWindowValue(kWindowKey);
  window->SetAnimationStyle(1);
  // This comes before OpeningPane, which needs debugPaneOffered_, and before ChangeTitle, which
  // highlights a button of the finished toolbar.
  window->ToolbarInitialize();
  window->ConfigureControls();
  // The panes size themselves as they open: they open now, so that the pane
  // restored below gets its own height and not the one it was placed with.
  window->panMain()->RaiseOpen();
  // Not animated, as the window is not on screen yet: it takes the pane's height and page before
  // Show.
  window->ChangeTitle(window->OpeningPane(saved.LastPanel), false);
  window->IncludeInWindowMenu = false;
  window->Show("", false);
  window->panMain()->Invalidate(false);
}

// Both hooks are plain assignments that capture nothing, so they need no preferences window to
// exist, and calling this again just sets them anew.
void wndPreferences::Register() {
  ServiceHooks::ShowPreferencesWindow = [] { ShowPreferencesWindow(); };
  fw::HTTPSecureSocket::BeforeEachRequest = [](fw::HTTPSecureSocket& socket) {
    HTTPSocketTVX::ApplyProxyPreferences(socket);
  };
}

// ---- Controls ----------------------------------------------------------------

fw::Ref<fw::PagePanel> wndPreferences::panMain() const { return ControlByName("panMain").As<fw::PagePanel>(); }

namespace {
// The controls on the pages are looked up through the page panel and not through the window.
// Without a panel the result is null. The name must be the one given to OnPage in the constructor.
template <class C>
fw::Ref<C> PageControl(const fw::Ref<fw::PagePanel>& pages, const char* name) {
  return pages ? pages->ControlByName(name).As<C>() : fw::Ref<C>();
}
}  // namespace

fw::Ref<CheckboxTVX> wndPreferences::chkEnableSoundEffects() const {
  return PageControl<CheckboxTVX>(panMain(), "chkEnableSoundEffects");
}
fw::Ref<CheckboxTVX> wndPreferences::chkSwitchResolution() const {
  return PageControl<CheckboxTVX>(panMain(), "chkSwitchResolution");
}
fw::Ref<CheckboxTVX> wndPreferences::chkEnableMusic() const {
  return PageControl<CheckboxTVX>(panMain(), "chkEnableMusic");
}
fw::Ref<CheckboxTVX> wndPreferences::chkAutoSwitch() const {
  return PageControl<CheckboxTVX>(panMain(), "chkAutoSwitch");
}
fw::Ref<CheckboxTVX> wndPreferences::chkCheatsEnabled() const {
  return PageControl<CheckboxTVX>(panMain(), "chkCheatsEnabled");
}
fw::Ref<fw::Separator> wndPreferences::Separator2() const {
  return PageControl<fw::Separator>(panMain(), "Separator2");
}
fw::Ref<fw::PushButton> wndPreferences::btnHelp() const { return PageControl<fw::PushButton>(panMain(), "btnHelp"); }
fw::Ref<ContainerTVX> wndPreferences::ccSoftwareUpdate1() const {
  return PageControl<ContainerTVX>(panMain(), "ccSoftwareUpdate1");
}
fw::Ref<ccDebugSettings> wndPreferences::ccDebugSettings1() const {
  return PageControl<ccDebugSettings>(panMain(), "ccDebugSettings1");
}
fw::Ref<CrossToolbarTVX> wndPreferences::xToolbar() const { return ControlByName("xToolbar").As<CrossToolbarTVX>(); }
fw::Ref<RBToolbarTVX> wndPreferences::xWinToolbar() const {
  return ControlByName("xWinToolbar").As<RBToolbarTVX>();
}

// ---- Panes -------------------------------------------------------------------

std::string wndPreferences::PaneTitle(int pane) const {
  switch (pane) {
    case kGeneral: return "General";
    case kSoftwareUpdate: return "Software Update";
    case kDebug: return "Debug";
    default: return "";
  }
}

// Measures the controls as they stand now, so the result changes when a pane resizes itself. For
// General the Help button is the lowest control: 181 + 20 + 20 gives 221. The controls are used
// without a null check, so the constructor must have added them. For the blank page or an unknown
// number the present height is returned, which means no resize.
int wndPreferences::PaneHeight(int pane) const {
  switch (pane) {
    case kGeneral: {
      auto lowest = btnHelp();
      return lowest->Top() + lowest->Height() + kGeneralMargin;
    }
    case kSoftwareUpdate: {
      auto pane1 = ccSoftwareUpdate1();
      return pane1->Top() + pane1->Height();
    }
    case kDebug: {
      auto pane2 = ccDebugSettings1();
      return pane2->Top() + pane2->Height();
    }
    default: return Height();
  }
}

// The check timer is the mark of a change under way, not the stepper, which may still be on for
// one more tick after the page has been shown.
bool wndPreferences::ChangingPane() const {
  return tmrChangePaneCheck_->RunMode() != fw::Timer::RunModes::Off;
}

void wndPreferences::ChangeTitle(int pane, bool animated) {
  // One change at a time: a second one (a click during the resize) lets the
  // first end where it was going before it starts.
  if (ChangingPane()) FinishPaneChange();
  // Read after any earlier change has been finished, so it is the settled width. Panes differ in
  // height only; the width is carried along unchanged.
  const int width = Width();
  const int target = PaneHeight(pane);
  SetTitle(PaneTitle(pane));
  // Keeps the index inside kPaneItems; the blank page has no button.
  if (pane >= 0 && pane < 3) {
    if (auto toolbar = xToolbar()) toolbar->SetButtonHighlighted(kPaneItems[pane], true);
  }
  auto pages = panMain();
  if (animated) {
    // A click on the button of the pane already showing ends here, with no resize.
    if (pages->SelectedPanelIndex() == pane) return;
    // With equal heights there is nothing to animate, so the page is swapped directly, without the
    // blank page in between.
    if (Height() == target && Width() == width) {
      pages->SetSelectedPanelIndex(pane);
      return;
    }
    // The last page is the blank one. It hides the controls while the height moves, so that
    // neither pane is seen cut off.
    pages->SetSelectedPanelIndex(pages->PanelCount() - 1);
    // The whole target is set before the timers start, because their ticks read it.
    tmrChangePaneCheck_->FinalWidth = width;
    tmrChangePaneCheck_->FinalHeight = target;
    tmrChangePaneCheck_->DestinationPanel = pane;
    tmrChangePaneCheck_->SetRunMode(fw::Timer::RunModes::Multiple);
    resizeStepper_->SetRunMode(fw::Timer::RunModes::Multiple);
    return;
  }
  // The direct way: the size comes first, so the page appears in a window that already fits it.
  if (Height() != target || Width() != width) {
    SetWidth(width);
    SetHeight(target);
  }
  pages->SetSelectedPanelIndex(pane);
}

// One tick of the animation. It only moves the window; showing the page is left to
// tmrChangePaneCheck_Action.
void wndPreferences::ResizeStep() {
  const int target = static_cast<int>(tmrChangePaneCheck_->FinalHeight);
  const int height = Height();
  if (Width() != tmrChangePaneCheck_->FinalWidth) SetWidth(static_cast<int>(tmrChangePaneCheck_->FinalWidth));
  // The stepper turns itself off on the first tick that finds the height reached.
  if (height == target) {
    resizeStepper_->SetRunMode(fw::Timer::RunModes::Off);
    return;
  }
  // Going from 221 to 431, the first step is 210 / 3 = 70, giving 291, and the next is 140 / 3 =
  // 46, giving 337, so the movement slows towards the end. With 1 or 2 left the division gives 0,
  // and the minimum of 1 keeps the window moving until it arrives. No step is larger than the
  // distance left, so the target is not overshot.
  const int step = std::max(1, std::abs(target - height) / 3);
  SetHeight(height < target ? height + step : height - step);
}

// Jumps to the end of the animated change: full size, both timers off, destination page shown.
// Call it only while ChangingPane is true; the target fields start at 0 and otherwise hold an
// earlier change's values, so the window would be sized to those.
void wndPreferences::FinishPaneChange() {
  resizeStepper_->SetRunMode(fw::Timer::RunModes::Off);
  SetWidth(static_cast<int>(tmrChangePaneCheck_->FinalWidth));
  SetHeight(static_cast<int>(tmrChangePaneCheck_->FinalHeight));
  tmrChangePaneCheck_->SetRunMode(fw::Timer::RunModes::Off);
  panMain()->SetSelectedPanelIndex(static_cast<int>(tmrChangePaneCheck_->DestinationPanel));
}

// Does nothing until width and height both equal the target exactly. It then turns itself off,
// which ends ChangingPane, and replaces the blank page with the destination.
void wndPreferences::tmrChangePaneCheck_Action() {
  if (Width() != tmrChangePaneCheck_->FinalWidth) return;
  if (Height() != tmrChangePaneCheck_->FinalHeight) return;
  tmrChangePaneCheck_->SetRunMode(fw::Timer::RunModes::Off);
  panMain()->SetSelectedPanelIndex(static_cast<int>(tmrChangePaneCheck_->DestinationPanel));
}

// ---- Toolbar -----------------------------------------------------------------

fw::Ref<PictureTVX> wndPreferences::ToolbarPicture(const std::string& name) const {
  // Looks for the picture under its name and under the name with "2x" added, such as
  // "picToolbarGeneralNormal" and "picToolbarGeneralNormal2x". One of the two is enough, and the
  // other is then passed on as null.
  if (!PictureProvider) return nullptr;
  fw::Ref<fw::Picture> one = PictureProvider(name);
  fw::Ref<fw::Picture> two = PictureProvider(name + "2x");
  if (!one && !two) return nullptr;
  return fw::New<PictureTVX>(one, two);
}

void wndPreferences::ToolbarInitialize() {
  const WindowPrefs saved = CoreBasicUI::GetPrefsWindowValue(kWindowKey);
  std::vector<fw::Ref<CrossToolbarItemTVX>> items;
  auto space = [] {
    return fw::New<CrossToolbarItemTVX>("", "", fw::Variant(), nullptr, nullptr, CrossToolbarItemTVX::kFlexibleSpace,
                                        true, false);
  };
  // The pictures are named apart from the identifier: btnSoftwareUpdate uses "Updates" and so asks
  // for "picToolbarUpdatesNormal" and "picToolbarUpdatesSelected".
  auto button = [this](const char* id, const char* caption, const std::string& pictures) {
    fw::Ref<PictureTVX> normal = ToolbarPicture("picToolbar" + pictures + "Normal");
    fw::Ref<PictureTVX> selected = ToolbarPicture("picToolbar" + pictures + "Selected");
    return fw::New<CrossToolbarItemTVX>(id, caption, fw::Variant(), normal, selected, CrossToolbarItemTVX::kPushButton,
                                        true, false);
  };
  items.push_back(space());
  items.push_back(button("btnGeneral", "General", "General"));
  items.push_back(button("btnSoftwareUpdate", "Updates", "Updates"));
  // The keyboard is read only when debugging is off, and only now.
  const bool debugging = DebuggingEnabled ? DebuggingEnabled() : GlobalMethods::DebuggingEnabledTVX();
  // The result is kept for OpeningPane. AltKeyDown, when set, stands in for both keyboard reads.
  // Only the button depends on this; the Debug page itself is in every window.
  debugPaneOffered_ =
      debugging || (AltKeyDown ? AltKeyDown() : fw::Keyboard::AltKeyHeldNow() || fw::Keyboard::AsyncOptionKey());
  if (debugPaneOffered_) items.push_back(button("btnDebug", "Debug", "Debug"));
  items.push_back(space());
  // The stored visibility is not applied: a new window always shows its
  // toolbar.
  xToolbar()->CreateToolbar(xWinToolbar(), "wndPreferences_v1", false, false, saved.ToolbarViewMode,
                            saved.ToolbarViewSize, true, items);
}

// Limits the stored number to the real panes before narrowing it to int. With four pages the upper
// bound is 4 - 2 = 2, which leaves out the blank page: -1 becomes 0 and 7 becomes 2. A result of 2
// then still falls back to General when the Debug button is absent.
int wndPreferences::OpeningPane(int64_t lastUsed) const {
  const int64_t pane = std::max<int64_t>(std::min<int64_t>(lastUsed, panMain()->PanelCount() - 2), 0);
  // A pane without its toolbar button would leave the user on a page they
  // cannot name and no button selected.
  if (pane == kDebug && !debugPaneOffered_) return kGeneral;
  return static_cast<int>(pane);
}

// A null item is ignored.
void wndPreferences::xToolbar_Action(const fw::Ref<CrossToolbarItemTVX>& item) {
  if (item) ToolbarHandleClickTVX(item->Identifier);
}

// The position in kPaneItems is the pane number. An identifier that is not listed does nothing.
void wndPreferences::ToolbarHandleClickTVX(const std::string& identifier) {
  for (int pane = 0; pane < 3; ++pane) {
    if (identifier == kPaneItems[pane]) {
      ChangeTitle(pane, true);
      return;
    }
  }
}

// ---- General pane ----------------------------------------------------------

void wndPreferences::ConfigureControls() {
  // While the flag is set StoreBool returns at once, so filling the boxes cannot write the values
  // straight back. The earlier state is restored, not simply cleared, so a caller that had set the
  // flag itself keeps it set.
  const bool saved = assigningValues;
  assigningValues = true;
  chkEnableMusic()->SetValue(CorePreferences::GetPrefsBoolValue("MusicEnabled", "", false));
  chkEnableSoundEffects()->SetValue(CorePreferences::GetPrefsBoolValue("SoundsEnabled", "", false));
  chkAutoSwitch()->SetValue(CorePreferences::GetPrefsBoolValue("AutoSwitchWeapon", "", false));
  chkCheatsEnabled()->SetValue(CorePreferences::GetPrefsBoolValue("EnableCheats", "", false));
  chkSwitchResolution()->SetValue(CorePreferences::GetPrefsBoolValue("SwitchResolution", "", false));
  assigningValues = saved;
}

// Each checkbox handler ends here. The key must be the one ConfigureControls reads for the same
// box, or the setting would not come back when the window is next made.
void wndPreferences::StoreBool(const char* key, const fw::Ref<CheckboxTVX>& box) {
  if (assigningValues) return;
  CorePreferences::SetPrefsValue(key, box->Value(), false);
}

void wndPreferences::chkEnableSoundEffects_Action() { StoreBool("SoundsEnabled", chkEnableSoundEffects()); }
void wndPreferences::chkSwitchResolution_Action() { StoreBool("SwitchResolution", chkSwitchResolution()); }
void wndPreferences::chkEnableMusic_Action() { StoreBool("MusicEnabled", chkEnableMusic()); }
void wndPreferences::chkAutoSwitch_Action() { StoreBool("AutoSwitchWeapon", chkAutoSwitch()); }
void wndPreferences::chkCheatsEnabled_Action() { StoreBool("EnableCheats", chkCheatsEnabled()); }

void wndPreferences::btnHelp_Action() {
  // The viewer is reached through a hook that may be unset; the user then gets a message instead
  // of a button that does nothing.
  if (ServiceHooks::ShowHelpViewer) {
    ServiceHooks::ShowHelpViewer();
    return;
  }
  CoreBasicUI::MsgBoxTVX(std::string("The help viewer is not part of this copy of ") + CoreWhiteLabel::kProductName +
                         ".");
}

// ---- Window events -----------------------------------------------------------

void wndPreferences::Event_Open() {
  IncludeInWindowMenu = false;
  // The game hides the pointer over its surface; this window needs it.
  fw::Cursors::Show();
}

// Repeated at each activation, since the game may have hidden the pointer again while another
// window was in front.
void wndPreferences::Event_Activate() { fw::Cursors::Show(); }

void wndPreferences::Event_Close() {
  // A change under way ends on its pane, so the pane stored is a real one.
  if (ChangingPane()) FinishPaneChange();
  // Reads the stored preferences and not the boxes; StoreBool has already written each click, so
  // the sound manager gets the latest choice.
  Veltane::QV_SoundManager::SetMusicEnabled(CorePreferences::GetPrefsBoolValue("MusicEnabled", "", false));
  Veltane::QV_SoundManager::SetSoundEffectsEnabled(CorePreferences::GetPrefsBoolValue("SoundsEnabled", "", false));
  // The index stored here is the last pane that ShowPreferencesWindow hands to OpeningPane when it
  // makes the next window.
  CoreBasicUI::SetPrefsValue(Self().As<WindowTVX>(), kWindowKey, panMain()->SelectedPanelIndex());
}
