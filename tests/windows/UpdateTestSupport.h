#pragma once
// What the software-update tests of the windows and services share: the
// preference store of the test's own home, message boxes answered without a
// person, the windows each test made closed again, and waits on the event
// loop with generous time-outs.

#include "core/CorePreferences.h"
#include "core/ServiceHooks.h"
#include "framework/Application.h"
#include "framework/FileManager.h"
#include "framework/ShowURL.h"
#include "framework/Window.h"
#include "ui/CoreBasicUI.h"
#include "ui/ccMsgBox.h"
#include "ui/WindowTVX.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace updatetest {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  return fw::Application::RunUntil(done, timeoutMs);
}

class UpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::Window::SetActivationByFramework(true);
    CorePreferences::SetBundleIdentifier("test.veltane.update");
    if (!CorePreferences::HasInitialized) CorePreferences::Load();
    for (const char* key : {"SoftwareUpdateLastMsg", "SoftwareUpdateIgnoreVersion"})
      CorePreferences::SetPrefsValue(key, "");
    CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", fw::Ref<fw::DateTime>());
    CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", true, true);
    CorePreferences::SetPrefsDefaultValue("CheckUpdatesAtStartup", true);
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      boxes.push_back(box.lblHeader()->Value() + "|" + box.lblDescription()->Value());
      box.btnDismiss()->Push();
    });
    fw::SetURLOpener([this](const std::string& url) { opened.push_back(url); });
    fw::SetFileManagerRevealer([this](const std::string& path) { revealed.push_back(path); });
  }

  void TearDown() override {
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto w = fw::Window::WindowAt(i); w && !w->IsClosed()) w->Close();
    fw::Application::DoEvents(10);
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    fw::SetURLOpener(nullptr);
    fw::SetFileManagerRevealer(nullptr);
    ServiceHooks::Reset();
  }

  std::vector<std::string> boxes;
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
};

}  // namespace updatetest
