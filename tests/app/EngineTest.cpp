// The display-mode switch against a fake display: when it switches, what it
// keeps of the user's mode, and that the user's mode comes back on every
// way out the application object handles.

#include "FakeDisplay.h"
#include "tests/app/AppTestPeers.h"

#include "app/App.h"
#include "app/Engine.h"

#include "core/CorePreferences.h"
#include "game/content/Veltane.h"

#include "framework/system/Application.h"
#include "framework/base/System.h"
#include "framework/system/Timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App::LoadPreferencesAndMakeRandom();
    CorePreferences::SetPrefsValue("SwitchResolution", true, true);
    AppTestPeer::private_Reset();
    App::_EarlyStartup(*fw::Application::Current());
    display = std::make_shared<FakeDisplay>();
    display->modes = {user, FakeDisplay::Mode(800, 600, 2, 60), FakeDisplay::Mode(800, 600, 3, 75),
                      FakeDisplay::Mode(1024, 768, 4)};
    display->current = user;
    fw::DisplayModes::SetBackend(display);
    Veltane::WindowWidth = 800;
    Veltane::WindowHeight = 600;
  }
  void TearDown() override {
    fw::DisplayModes::SetBackend(nullptr);
    fw::System::SetClock({});
    App::ExitProcess = nullptr;
    CorePreferences::SetPrefsValue("SwitchResolution", true, true);
    AppTestPeer::private_Reset();
  }

  const fw::DisplayMode user = FakeDisplay::Mode(1280, 1024, 1);
  std::shared_ptr<FakeDisplay> display;
};

TEST_F(EngineTest, SwitchesToTheExactModeWithTheBestRateAndSavesTheUsersModeOnce) {
  Engine::ChangeResolution();
  ASSERT_TRUE(display->current);
  EXPECT_EQ(display->current->Id, 3u);
  EXPECT_TRUE(Engine::IsResolution(800, 600));
  ASSERT_TRUE(App::Current()->xStartResolution);
  EXPECT_EQ(*App::Current()->xStartResolution, user);
  EXPECT_EQ(display->arms, 1);

  // The user leaves for another mode meanwhile (another program switched):
  // a second switch must not take that mode for the user's own.
  display->current = FakeDisplay::Mode(1024, 768, 4);
  Engine::ChangeResolution();
  EXPECT_EQ(display->current->Id, 3u);
  EXPECT_EQ(*App::Current()->xStartResolution, user);
  EXPECT_EQ(display->arms, 1);

  Engine::RestoreResolution();
  EXPECT_EQ(display->current, user);
  EXPECT_FALSE(App::Current()->xStartResolution);
  EXPECT_EQ(display->disarms, 1);
  // A second restore has nothing to do.
  const int switches = display->switches;
  Engine::RestoreResolution();
  EXPECT_EQ(display->switches, switches);
}

TEST_F(EngineTest, CasesWithoutASwitch) {
  struct Case {
    const char* what;
    std::vector<fw::DisplayMode> modes;
    fw::DisplayMode current;
    bool preference;
    bool refuse;
  } cases[] = {
      {"already 800 x 600", {FakeDisplay::Mode(800, 600, 2)}, FakeDisplay::Mode(800, 600, 2), true, false},
      {"no exact mode offered", {FakeDisplay::Mode(1280, 1024, 1), FakeDisplay::Mode(1024, 768, 4)},
       FakeDisplay::Mode(1280, 1024, 1), true, false},
      {"preference off", {FakeDisplay::Mode(1280, 1024, 1), FakeDisplay::Mode(800, 600, 2)},
       FakeDisplay::Mode(1280, 1024, 1), false, false},
      {"switch refused", {FakeDisplay::Mode(1280, 1024, 1), FakeDisplay::Mode(800, 600, 2)},
       FakeDisplay::Mode(1280, 1024, 1), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display->modes = c.modes;
    display->current = c.current;
    display->refuseSwitch = c.refuse;
    display->arms = display->disarms = 0;
    CorePreferences::SetPrefsValue("SwitchResolution", c.preference, false);
    Engine::ChangeResolution();
    EXPECT_EQ(display->current, c.current);
    EXPECT_FALSE(App::Current()->xStartResolution);
    EXPECT_FALSE(display->armed);
    EXPECT_EQ(Veltane::WindowWidth, 800);
    EXPECT_EQ(Veltane::WindowHeight, 600);
  }
}

TEST_F(EngineTest, WaitsForALaggingDisplayAndGivesUpAfterTheTimeOut) {
  display->lag = 3;
  Engine::ChangeResolution();
  EXPECT_TRUE(Engine::IsResolution(800, 600));
  EXPECT_TRUE(App::Current()->xStartResolution);
  Engine::RestoreResolution();

  // A display that never reports the new mode: the framework's clock runs
  // past the time-out and the user's mode comes back.
  double now = 0;
  fw::System::SetClock([&now] { return now += 250000.0; });
  display->lag = -1;
  Engine::ChangeResolution();
  EXPECT_EQ(display->current, user);
  EXPECT_FALSE(App::Current()->xStartResolution);
  EXPECT_FALSE(display->armed);
}

TEST_F(EngineTest, AnActivationDuringTheWaitStartsNoSecondSwitch) {
  // The window comes to the front while the display is still changing: the
  // events the wait serves call the switch again, which must return at once.
  display->lag = 20;
  int nested = 0;
  fw::Timer activation;
  activation.SetPeriod(0);
  activation.Action = [&] {
    ++nested;
    Engine::ChangeResolution();
  };
  activation.SetRunMode(fw::Timer::RunModes::Single);
  Engine::ChangeResolution();
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(display->switches, 1);
  EXPECT_EQ(display->arms, 1);
  EXPECT_TRUE(Engine::IsResolution(800, 600));
  EXPECT_EQ(*App::Current()->xStartResolution, user);
}

TEST_F(EngineTest, ARefusedRestoreDropsTheSavedModeAndKeepsTheGuardian) {
  Engine::ChangeResolution();
  display->refuseRestore = true;
  Engine::RestoreResolution();
  EXPECT_FALSE(App::Current()->xStartResolution);
  // The guardian stays armed: it restores when the process ends.
  EXPECT_TRUE(display->armed);
}

TEST_F(EngineTest, TheUsersModeComesBackOnQuitAndOnAnUnhandledError) {
  Engine::ChangeResolution();
  ASSERT_TRUE(Engine::IsResolution(800, 600));
  App::Current()->QuitWithoutSaving = true;
  App::Current()->PerformAlmostQuit();
  EXPECT_EQ(display->current, user);
  EXPECT_FALSE(display->armed);

  Engine::ChangeResolution();
  ASSERT_TRUE(Engine::IsResolution(800, 600));
  int status = -1;
  App::ExitProcess = [&status](int s) { status = s; };
  testing::internal::CaptureStderr();
  fw::ReportUnhandledException(std::make_exception_ptr(fw::IOException("disk gone", 5)));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(display->current, user);
  EXPECT_NE(log.find("Unhandled IOException: disk gone"), std::string::npos) << log;
}

}  // namespace
