#pragma once
// The preferences window: one at a time, with a toolbar whose buttons switch
// between the General pane (the game's five switches and Help), the Updates
// pane and the Debug pane. Each switch is stored the moment it is clicked;
// the sound manager follows the music and sound switches when the window
// closes. The window reopens on the pane shown when it last closed, and
// sizes itself to each pane, animated when the user switches.
//
// The Debug button is there when debugging is on, or when Alt is held as the
// window is made.

#include "ui/CheckboxTVX.h"
#include "ui/ContainerTVX.h"
#include "ui/CrossToolbarTVX.h"
#include "ui/RBToolbarTVX.h"
#include "ui/WindowTVX.h"

#include "framework/controls/PagePanel.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/ProgressBar.h"
#include "framework/controls/PushButton.h"
#include "framework/system/Timer.h"

#include <cstdint>
#include <functional>
#include <string>

class ccDebugSettings;

// Finishes a pane change: once the window has its final size it shows the
// destination page and stops.
class TimerChangePaneCheck final : public fw::Timer {
 public:
  int64_t FinalWidth = 0;
  int64_t FinalHeight = 0;
  int64_t DestinationPanel = 0;
};

class wndPreferences : public WindowTVX {
 public:
  // Pages of panMain; the last one is blank and shows only while the window
  // changes size between panes.
  enum Pane : int { kGeneral = 0, kSoftwareUpdate = 1, kDebug = 2, kBlank = 3 };

  wndPreferences();
  ~wndPreferences() override;

  // Brings the open preferences window to the front, or makes, prepares and
  // shows a new one.
  static void ShowPreferencesWindow();
  // Start-up: the preferences command's hook and the proxy that every
  // request follows.
  static void Register();

  // The toolbar's pictures by name ("picToolbarGeneralNormal" and so on);
  // the application fills it. Unfilled, or nil for both of a pair, the
  // button shows its caption alone.
  static inline std::function<fw::Ref<fw::Picture>(const std::string& name)> PictureProvider;
  // Whether Alt is held now (the keyboard's state; tests replace it).
  static inline std::function<bool()> AltKeyDown;
  // Whether debugging is on (GlobalMethods::DebuggingEnabledTVX; tests
  // replace it).
  static inline std::function<bool()> DebuggingEnabled;

  [[nodiscard]] fw::Ref<fw::PagePanel> panMain() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkEnableSoundEffects() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkSwitchResolution() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkEnableMusic() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkAutoSwitch() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkCheatsEnabled() const;
  [[nodiscard]] fw::Ref<fw::Separator> Separator2() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnHelp() const;
  [[nodiscard]] fw::Ref<ContainerTVX> ccSoftwareUpdate1() const;
  [[nodiscard]] fw::Ref<ccDebugSettings> ccDebugSettings1() const;
  [[nodiscard]] TimerChangePaneCheck& tmrChangePaneCheck() const { return *tmrChangePaneCheck_; }
  [[nodiscard]] fw::Ref<CrossToolbarTVX> xToolbar() const;
  [[nodiscard]] fw::Ref<RBToolbarTVX> xWinToolbar() const;

  // Shows the pane: title, highlighted button, the pane's height (animated
  // or at once), then its page. A change still under way is finished first.
  void ChangeTitle(int pane, bool animated);
  // The pane's title and the height the window takes for it.
  [[nodiscard]] std::string PaneTitle(int pane) const;
  [[nodiscard]] int PaneHeight(int pane) const;
  // Whether an animated change is under way.
  [[nodiscard]] bool ChangingPane() const;

  void ConfigureControls();
  void ToolbarInitialize();
  // The pane a new window opens on: the one last used, unless the toolbar
  // does not offer it.
  [[nodiscard]] int OpeningPane(int64_t lastUsed) const;

  void chkEnableSoundEffects_Action();
  void chkSwitchResolution_Action();
  void chkEnableMusic_Action();
  void chkAutoSwitch_Action();
  void chkCheatsEnabled_Action();
  void btnHelp_Action();
  void tmrChangePaneCheck_Action();
  void xToolbar_Action(const fw::Ref<CrossToolbarItemTVX>& item);

 private:
  void Event_Open();
  void Event_Activate();
  void Event_Close();
  void ToolbarHandleClickTVX(const std::string& identifier);
  void StoreBool(const char* key, const fw::Ref<CheckboxTVX>& box);
  void ResizeStep();
  void FinishPaneChange();
  fw::Ref<PictureTVX> ToolbarPicture(const std::string& name) const;

  bool assigningValues = false;
  // Whether the toolbar offers the Debug pane (only with debugging on or Alt
  // held as it was made).
  bool debugPaneOffered_ = false;
  fw::Ref<TimerChangePaneCheck> tmrChangePaneCheck_;
  // Steps the window's height toward the change's final height.
  fw::Ref<fw::Timer> resizeStepper_;
};
