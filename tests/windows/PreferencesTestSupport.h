#pragma once
// What the preferences window's tests share: a preference store holding
// none of the window's keys (with the game's defaults registered as the
// application registers them), message boxes and help requests answered
// without a person, and every window closed again.

#include "windows/wndPreferences.h"

#include "core/CorePreferences.h"
#include "core/ServiceHooks.h"
#include "framework/system/Application.h"
#include "framework/net/HTTPSecureSocket.h"
#include "framework/controls/Window.h"
#include "ui/CoreBasicUI.h"
#include "ui/ccMsgBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace preferencestest {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  return fw::Application::RunUntil(done, timeoutMs);
}

// Whether the store holds the Boolean key itself (not only a default): a
// stored value reads the same whatever default is registered.
inline bool Stored(const std::string& key) {
  const fw::Variant before = CorePreferences::GetDefault(key, fw::Variant());
  CorePreferences::SetPrefsDefaultValue(key, true);
  const bool withTrue = CorePreferences::GetPrefsBoolValue(key);
  CorePreferences::SetPrefsDefaultValue(key, false);
  const bool withFalse = CorePreferences::GetPrefsBoolValue(key);
  CorePreferences::SetPrefsDefaultValue(key, before);
  return withTrue == withFalse;
}

class PreferencesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::Window::SetActivationByFramework(true);
    CorePreferences::SetBundleIdentifier("test.veltane.preferences");
    if (!CorePreferences::HasInitialized) CorePreferences::Load();
    for (const char* key : {"MusicEnabled", "SoundsEnabled", "SwitchResolution", "AutoSwitchWeapon", "EnableCheats",
                            "EnableLiveSearch", "ResolveFileLocationsExtensively", "AppStoreRateDontAskAgain",
                            "HasRated", "ShowUnsupportedWarning", "ShowDebugMenu", "WebNoticesCheckDisabled",
                            "ProxyEnabled"})
      CorePreferences::SetPrefsValue(key, false, true);
    CorePreferences::SetPrefsValue("ProxyAddress", "");
    CorePreferences::SetPrefsValue("ProxyPort", "");
    CorePreferences::SetPrefsDictionaryValue("WindowPreferences", nullptr);
    // The game's defaults, as the application registers them.
    for (const char* key : {"MusicEnabled", "SoundsEnabled", "SwitchResolution", "AutoSwitchWeapon"})
      CorePreferences::SetPrefsDefaultValue(key, true);
    CorePreferences::SetupGlobalDefaults();
    wndPreferences::DebuggingEnabled = [this] { return debugging; };
    wndPreferences::AltKeyDown = [this] {
      ++altReads;
      return alt;
    };
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      boxes.push_back(box.lblHeader()->Value());
      box.btnDismiss()->Push();
    });
  }

  void TearDown() override {
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto w = fw::Window::WindowAt(i); w && !w->IsClosed()) w->Close();
    fw::Application::DoEvents(10);
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    wndPreferences::DebuggingEnabled = nullptr;
    wndPreferences::AltKeyDown = nullptr;
    fw::HTTPSecureSocket::BeforeEachRequest = nullptr;
    ServiceHooks::Reset();
  }

  // The one open preferences window (nil when none is open).
  static fw::Ref<wndPreferences> Open() {
    for (int i = 0; i < fw::Window::WindowCount(); ++i)
      if (auto w = fw::Window::WindowAt(i).As<wndPreferences>(); w && !w->IsClosed()) return w;
    return nullptr;
  }
  static fw::Ref<wndPreferences> Show() {
    wndPreferences::ShowPreferencesWindow();
    return Open();
  }

  bool debugging = false;
  bool alt = false;
  int altReads = 0;
  std::vector<std::string> boxes;
};

}  // namespace preferencestest
