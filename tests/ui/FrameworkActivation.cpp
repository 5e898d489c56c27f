// Every ui test process shares its display with the other layers' tests,
// which take the keyboard focus whenever they show a window. The ui tests
// check what follows an activation, not the display's focus fights: before
// each test the framework is made to decide the activation itself, through
// the toolkit's own activation events (see fw::Window::SetActivationByFramework).

#include "framework/system/Application.h"
#include "framework/controls/Window.h"

#include <gtest/gtest.h>

namespace {

class FrameworkActivation final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    // The application object is made by the shared test main's environment,
    // after this listener is registered; every test runs after it.
    if (fw::Application::Current() != nullptr) fw::Window::SetActivationByFramework(true);
  }
};

[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FrameworkActivation);
  return true;
}();

}  // namespace
