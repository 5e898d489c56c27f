#pragma once
// The Debug pane of the preferences window: the library's advanced switches
// on five tabs, each check box bound to one Boolean preference with a help
// line under it, and the HTTP proxy (on/off, address, port). It fills itself
// from the preferences when it opens and stores each change at once; the
// proxy reaches the next request of every socket (HTTPSocketTVX).
//
// A proxy address must be a host name or an IP literal and a port a whole
// number from 1 to 65535: what is neither is shown in red and not stored, so
// the stored value stays the last usable one.

#include "ui/CheckboxTVX.h"
#include "ui/ContainerTVX.h"
#include "ui/TextFieldUndo.h"

#include "framework/controls/Label.h"
#include "framework/controls/PagePanel.h"

#include <map>
#include <string>

class ccDebugSettings : public ContainerTVX {
 public:
  ccDebugSettings();
  ~ccDebugSettings() override;

  // True while LoadSettings fills the controls: the handlers store nothing.
  bool assigning_values = false;

  [[nodiscard]] fw::Ref<fw::TabPanel> tabAdvanced() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkEnableLiveSearch() const;
  // Members 0, 1, 3, 5, 6, 12, 13 and 14; nil for any other index.
  [[nodiscard]] fw::Ref<fw::Label> lblSmallInfo(int index) const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkAppStoreRateDontAskAgain() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkAppStoreRateHasRated() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkResolveFileLocationsExtensively() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkShowUnsupportedWarning() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkShowDebugMenu() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkWebNoticesCheckDisabled() const;
  [[nodiscard]] fw::Ref<CheckboxTVX> chkEnableProxy() const;
  // Members 2 and 3; nil for any other index.
  [[nodiscard]] fw::Ref<fw::Label> lblBigInfo(int index) const;
  // Says what a port may be; shown while the port field's text is refused.
  [[nodiscard]] fw::Ref<fw::Label> lblProxyPortRange() const;
  [[nodiscard]] fw::Ref<TextFieldUndo> txtProxyAddress() const;
  [[nodiscard]] fw::Ref<TextFieldUndo> txtProxyPort() const;

  void LoadSettings();

  void chkEnableLiveSearch_Action();
  void chkAppStoreRateDontAskAgain_Action();
  void chkAppStoreRateHasRated_Action();
  void chkResolveFileLocationsExtensively_Action();
  void chkShowUnsupportedWarning_Action();
  void chkShowDebugMenu_Action();
  void chkWebNoticesCheckDisabled_Action();
  void chkEnableProxy_Action();
  void txtProxyAddress_TextChange();
  void txtProxyPort_TextChange();

  // The pane's texts (the language is for translations, none of which ship).
  static std::string kGUI_LiveSearch(const std::string& language = "");
  static std::string kGUI_LiveSearchHelp(const std::string& language = "");
  static std::string kGUI_ResolveFileLocationsExtensively(const std::string& language = "");
  static std::string kGUI_ResolveFileLocationsExtensivelyHelp(const std::string& language = "");
  static std::string kGUI_DoNotAskRateAgain(const std::string& language = "");
  static std::string kGUI_DoNotAskRateAgainHelp(const std::string& language = "");
  static std::string kGUI_UserHasRatedAppStore(const std::string& language = "");
  static std::string kGUI_UserHasRatedAppStoreHelp(const std::string& language = "");
  static std::string kGUI_AlertUnsupported(const std::string& language = "");
  static std::string kGUI_AlertUnsupportedHelp(const std::string& language = "");
  static std::string kGUI_DebuggingMode(const std::string& language = "");
  static std::string kGUI_DebuggingModeHelp(const std::string& language = "");
  static std::string kGUI_EnableProxies(const std::string& language = "");
  static std::string kGUI_Address(const std::string& language = "");
  static std::string kGUI_Port(const std::string& language = "");
  static std::string kGUI_General(const std::string& language = "");
  static std::string kGUI_AppStore(const std::string& language = "");
  static std::string kGUI_Errors(const std::string& language = "");
  static std::string kGUI_Debugging(const std::string& language = "");
  static std::string kGUI_Web(const std::string& language = "");

 private:
  void Event_Open();
  void StoreBool(const char* key, const fw::Ref<CheckboxTVX>& box);
  template <class C>
  fw::Ref<C> Find(const char* name) const;

  std::map<int, fw::Ref<fw::Label>> smallInfo_;
  std::map<int, fw::Ref<fw::Label>> bigInfo_;
};
