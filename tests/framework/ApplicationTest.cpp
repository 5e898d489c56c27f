#include "framework/Application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(Application, DispatchRoutesEscapingErrorsToUnhandledException) {
  auto* app = fw::Application::Current();
  ASSERT_NE(app, nullptr);
  std::vector<std::string> seen;
  app->UnhandledException = [&seen](const fw::RuntimeException& e) {
    seen.push_back(e.ClassName() + ":" + e.Message);
    return true;
  };
  fw::Dispatch([] { throw fw::OutOfBoundsException("index 9"); });
  fw::Dispatch([] { throw std::runtime_error("plain"); });
  fw::Dispatch([] {});
  app->UnhandledException.Clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"OutOfBoundsException:index 9", "RuntimeException:plain"}));
  EXPECT_FALSE(app->Quitting());
}

}  // namespace
