#pragma once
// What the software-update tests of the windows and services share: the
// preference store of the test's own home, message boxes answered without a
// person, the windows each test made closed again, and waits on the event
// loop with generous time-outs.

#include "core/CorePreferences.h"
#include "core/ServiceHooks.h"
#include "framework/system/Application.h"
#include "framework/system/FileManager.h"
#include "framework/controls/MessageBox.h"
#include "framework/system/ShowURL.h"
#include "framework/controls/Window.h"
#include "ui/CoreBasicUI.h"
#include "ui/ccMsgBox.h"
#include "ui/WindowTVX.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

namespace updatetest {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  return fw::Application::RunUntil(done, timeoutMs);
}

// A loopback port that takes connections and never answers: a request to
// https://127.0.0.1:PORT + path stays in its set-up. The descriptor, to
// close when done; url receives the address.
inline int SilentListener(const std::string& path, std::string& url) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    return -1;
  url = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + path;
  return fd;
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
    fw::SetMessageBoxSink([this](std::string_view text) { boxes.emplace_back(text); });
    fw::SetURLOpener([this](const std::string& url) { opened.push_back(url); });
    fw::SetFileManagerRevealer([this](const std::string& path) { revealed.push_back(path); });
  }

  void TearDown() override {
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto w = fw::Window::WindowAt(i); w && !w->IsClosed()) w->Close();
    fw::Application::DoEvents(10);
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    fw::SetMessageBoxSink(nullptr);
    fw::SetURLOpener(nullptr);
    fw::SetFileManagerRevealer(nullptr);
    ServiceHooks::Reset();
  }

  std::vector<std::string> boxes;
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
};

}  // namespace updatetest
