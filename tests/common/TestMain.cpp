// Test entry shared by every layer: each test process gets its own
// application object and its own HOME and XDG folders, so no test touches the
// user's files or depends on another.

#include "framework/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class FrameworkEnvironment final : public ::testing::Environment {
 public:
  FrameworkEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  void SetUp() override {
    char pattern[] = "/tmp/veltane-test-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    home_ = dir;
    ::setenv("HOME", dir, 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      std::string sub = home_ + "/" + var;
      std::filesystem::create_directories(sub);
      ::setenv(var, sub.c_str(), 1);
    }
    app_ = std::make_unique<fw::Application>(argc_, argv_);
  }

  void TearDown() override {
    app_.reset();
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }

 private:
  int& argc_;
  char** argv_;
  std::string home_;
  std::unique_ptr<fw::Application> app_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Registered after parsing, so listing the tests needs no display.
  ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
