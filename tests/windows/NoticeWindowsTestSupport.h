#pragma once
// Shared pieces of the notice, help, about and rating window tests: a
// preference store of the test's own, loaded, and waits on the event loop.

#include "core/CorePreferences.h"
#include "core/ServiceHooks.h"
#include "framework/system/Application.h"
#include "framework/system/ShowURL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace noticetest {

// A fresh preference domain for each test, loaded as start-up loads it.
inline void FreshPreferences() {
  static int serial = 0;
  CorePreferences::SetBundleIdentifier("com.example.notices-test-" + std::to_string(++serial));
  CorePreferences::HasInitialized = false;
  CorePreferences::dPreferenceDefaults = nullptr;
  CorePreferences::SetApplicationHooks({});
  CorePreferences::Load();
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  return fw::Application::RunUntil(done, timeoutMs);
}

// Catches the addresses handed to the browser while it lives.
class BrowserCatcher {
 public:
  BrowserCatcher() {
    fw::SetURLOpener([this](const std::string& url) { opened.push_back(url); });
  }
  ~BrowserCatcher() { fw::SetURLOpener(nullptr); }
  std::vector<std::string> opened;
};

}  // namespace noticetest
