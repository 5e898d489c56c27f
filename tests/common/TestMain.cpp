// Test entry shared by every layer: each test process gets its own
// application object and its own HOME and XDG folders, so no test touches the
// user's files or depends on another. A process whose tests are all marked
// as needing no display (NoDisplay.h) gets a console application instead of
// the GUI one.

#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

#include "framework/system/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltanetest {

namespace {

std::set<std::string>& NoDisplayFiles() {
  static std::set<std::string> files;
  return files;
}

}  // namespace

bool RegisterNoDisplayFile(const char* file) { return NoDisplayFiles().insert(file).second; }

bool NeedsNoDisplay(const char* file) { return file && NoDisplayFiles().contains(file); }

}  // namespace veltanetest

namespace {

// The test runner's own filter syntax: patterns separated by ':', with '*'
// and '?' wildcards; those after a '-' exclude.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesAny(std::string_view patterns, std::string_view name) {
  while (true) {
    const std::size_t colon = patterns.find(':');
    if (Glob(patterns.substr(0, colon), name)) return true;
    if (colon == std::string_view::npos) return false;
    patterns.remove_prefix(colon + 1);
  }
}

bool Selected(const std::string& filter, const std::string& name) {
  const std::size_t dash = filter.find('-');
  const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
  const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
  if (!MatchesAny(positive.empty() ? "*" : positive, name)) return false;
  return negative.empty() || !MatchesAny(negative, name);
}

// Console only when every test this process will run was marked; a
// process that runs nothing keeps the default.
fw::Application::Kind ApplicationKindForThisRun() {
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool disabledToo = GTEST_FLAG_GET(also_run_disabled_tests);
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  int selected = 0;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(j);
      const std::string name = std::string(test.test_suite_name()) + "." + test.name();
      const bool disabled = name.rfind("DISABLED_", 0) == 0 || name.find(".DISABLED_") != std::string::npos;
      if ((disabled && !disabledToo) || !Selected(filter, name)) continue;
      if (!veltanetest::NeedsNoDisplay(test.file())) return fw::Application::Kind::Gui;
      ++selected;
    }
  }
  return selected > 0 ? fw::Application::Kind::Console : fw::Application::Kind::Gui;
}

class FrameworkEnvironment final : public ::testing::Environment {
 public:
  FrameworkEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  void SetUp() override {
    home_ = std::make_unique<veltanetest::TempFolder>("veltane-test");
    ::setenv("HOME", home_->String().c_str(), 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const std::string sub = (*home_ / var).string();
      std::filesystem::create_directories(sub);
      ::setenv(var, sub.c_str(), 1);
    }
    app_ = std::make_unique<fw::Application>(argc_, argv_, ApplicationKindForThisRun());
  }

  void TearDown() override {
    app_.reset();
    home_.reset();
  }

 private:
  int& argc_;
  char** argv_;
  // The process's own home, with its XDG folders inside.
  std::unique_ptr<veltanetest::TempFolder> home_;
  std::unique_ptr<fw::Application> app_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Registered after parsing, so listing the tests needs no display.
  ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
