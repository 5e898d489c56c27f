// The application object's own work: the quit pass over the open windows,
// the game window's look-ups, start-up with the player's sound switches, and
// start-up on broken content, which must end on the crash road.

#include "FakeDisplay.h"
#include "tests/app/AppTestPeers.h"

#include "app/App.h"
#include "app/Engine.h"
#include "app/wndMain.h"

#include "core/CorePreferences.h"
#include "core/FolderItemExtension.h"
#include "core/ServiceHooks.h"
#include "game/content/QV_SoundManager.h"
#include "game/content/Veltane.h"
#include "game/screens/GameSurface.h"
#include "ui/WindowTVX.h"

#include "framework/Application.h"
#include "framework/FolderItem.h"
#include "framework/Keyboard.h"
#include "framework/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTestPeer::private_Reset();
    App::_EarlyStartup(*fw::Application::Current());
    App::LoadPreferencesAndMakeRandom();
    App::ExitProcess = [this](int status) { exitStatus = status; };
    FolderItemExtension::SetApplicationFolder(
        fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES))->Parent());
  }
  void TearDown() override {
    for (int i = fw::Window::WindowCount() - 1; i >= 0; --i)
      if (auto w = fw::Window::WindowAt(i); w && !w->IsClosed()) w->Close();
    fw::Application::RunUntil([] { return false; }, 50);
    App::ExitProcess = nullptr;
    fw::DisplayModes::SetBackend(nullptr);
    fw::Screens::SetTestScreens({});
    Veltane::SetResourcesFolder(nullptr);
    FolderItemExtension::SetApplicationFolder(nullptr);
    AppTestPeer::private_Reset();
  }

  // A shown window of the window base that logs its closing.
  fw::Ref<WindowTVX> Open(const std::string& name) {
    auto w = fw::New<WindowTVX>();
    w->SetTitle(name);
    w->Events.Close = [this, name] { closed.push_back(name); };
    w->Show();
    return w;
  }

  std::vector<std::string> closed;
  int exitStatus = -1;
};

TEST_F(AppTest, TheQuitPassClosesEveryWindowEvenWhenOneClosesAnotherOrRefusesOnce) {
  auto a = Open("a");
  auto b = Open("b");
  auto c = Open("c");
  // Closing b takes a with it: a later position of the pass no longer holds
  // a window that is open.
  b->Events.Close = [&] {
    closed.push_back("b");
    a->Close();
  };
  // c refuses its first close; the second goes through.
  int asked = 0;
  c->Events.CancelClose = [&](bool) { return ++asked == 1; };

  App::Current()->QuitWithoutSaving = true;
  App::Current()->PerformAlmostQuit();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(a->IsClosed());
  EXPECT_TRUE(b->IsClosed());
  EXPECT_TRUE(c->IsClosed());
  EXPECT_EQ(std::count(closed.begin(), closed.end(), "a"), 1);
  EXPECT_EQ(closed.size(), 3u);
}

TEST_F(AppTest, AWindowThatRefusesEveryCloseStaysOpenAndThePassGoesOn) {
  auto stubborn = Open("stubborn");
  stubborn->Events.CancelClose = [](bool) { return true; };
  auto plain = Open("plain");
  App::Current()->QuitWithoutSaving = true;
  App::Current()->PerformAlmostQuit();
  EXPECT_FALSE(stubborn->IsClosed());
  EXPECT_TRUE(plain->IsClosed());
  stubborn->Events.CancelClose = nullptr;
}

TEST_F(AppTest, TheQuitWorkSavesThePreferencesUnlessTheUpdaterSaidNotTo) {
  CorePreferences::SetPrefsValue("LastVersion", "0.9");
  App::Current()->QuitWithoutSaving = true;
  App::Current()->PerformAlmostQuit();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("LastVersion"), "0.9");
  App::Current()->QuitWithoutSaving = false;
  App::Current()->PerformAlmostQuit();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("LastVersion"), "1.3.1");
}

TEST_F(AppTest, TheGameWindowIsFoundAmongTheOpenWindowsOnly) {
  EXPECT_TRUE(App::Current()->GetMainWindow().IsNil());
  App::Current()->FixMainWindowFullScreen();  // nothing to fit, nothing happens
  auto other = Open("other");
  EXPECT_TRUE(App::Current()->GetMainWindow().IsNil());

  auto game = fw::New<wndMain>();
  game->CreateControls();
  game->Show();
  EXPECT_EQ(App::Current()->GetMainWindow(), game);
  game->Close();
  fw::Application::RunUntil([&] { return game->IsClosed(); }, 5000);
  // Still held here, but closed: no longer the game window.
  EXPECT_TRUE(App::Current()->GetMainWindow().IsNil());
}

TEST_F(AppTest, LosingTheActivationGivesTheUsersModeBackAndRegainingItSwitchesAgain) {
  auto display = std::make_shared<FakeDisplay>();
  const auto user = FakeDisplay::Mode(1280, 1024, 1);
  display->modes = {user, FakeDisplay::Mode(800, 600, 2)};
  display->current = user;
  fw::DisplayModes::SetBackend(display);
  CorePreferences::SetPrefsValue("SwitchResolution", true, false);

  auto game = fw::New<wndMain>();
  game->CreateControls();
  Engine::ChangeResolution();
  ASSERT_TRUE(Engine::IsResolution(800, 600));
  // No page yet: nothing to pause, the display comes back all the same.
  game->cvsGame_Deactivate();
  EXPECT_EQ(display->current, user);
  EXPECT_FALSE(display->armed);
  game->cvsGame_Activate();
  EXPECT_TRUE(Engine::IsResolution(800, 600));
  App::Current()->QuitWithoutSaving = true;
  App::Current()->PerformAlmostQuit();
  EXPECT_EQ(display->current, user);
}

TEST_F(AppTest, TheMenuBarsShortcutsReachTheApplicationWhileTheGameWindowIsInFront) {
  // The window is made the active one by the framework, whatever other
  // programs on the test's display do.
  fw::Window::SetActivationByFramework(true);
  int preferences = 0, help = 0;
  ServiceHooks::ShowPreferencesWindow = [&] { ++preferences; };
  ServiceHooks::ShowHelpViewer = [&] { ++help; };
  auto game = fw::New<wndMain>();
  game->CreateControls();
  game->Show();
  game->Activate();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return game->IsActiveWindow(); }, 10000));

  auto press = [&](std::initializer_list<int> keys, bool down) {
    for (int k : keys) fw::Keyboard::SimulateKey(k, down);
  };
  constexpr int kComma = 0x2B, kSlash = 0x2C, kW = 0x0D;
  // Command-comma: the preferences, once however long it is held.
  press({fw::Keyboard::kKeyControl, kComma}, true);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return preferences == 1; }, 10000));
  fw::Application::RunUntil([] { return false; }, 200);
  EXPECT_EQ(preferences, 1);
  press({kComma}, false);
  fw::Application::RunUntil([] { return false; }, 200);
  press({kComma}, true);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return preferences == 2; }, 10000));
  press({kComma}, false);
  // Command-? (Shift and the slash's key): the help.
  press({fw::Keyboard::kKeyShift, kSlash}, true);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return help == 1; }, 10000));
  press({fw::Keyboard::kKeyShift, kSlash}, false);
  // Command-W: the window has no close button, so Close stays disabled.
  press({kW}, true);
  fw::Application::RunUntil([] { return false; }, 300);
  press({kW, fw::Keyboard::kKeyControl}, false);
  EXPECT_FALSE(game->IsClosed());
  // Without the Command key the letters are the game's.
  press({kComma}, true);
  fw::Application::RunUntil([] { return false; }, 300);
  press({kComma}, false);
  EXPECT_EQ(preferences, 2);

  fw::Keyboard::ResetState();
  ServiceHooks::ShowPreferencesWindow = nullptr;
  ServiceHooks::ShowHelpViewer = nullptr;
  fw::Window::SetActivationByFramework(false);
}

TEST_F(AppTest, StartUpAppliesThePlayersSoundSwitchesAndBrokenContentEndsOnTheCrashRoad) {
  // Content without its bugs script: the screens and levels load, then the
  // game's error leaves the start-up.
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "veltane-no-bugs";
  std::filesystem::remove_all(folder);
  std::filesystem::copy(VELTANE_TEST_RESOURCES, folder, std::filesystem::copy_options::recursive);
  std::filesystem::remove(folder / "scripts" / "bugs.xml");
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(folder.string()));
  fw::Screens::SetTestScreens({{0, 0, 800, 600, 0, 0, 800, 600}});
  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  CorePreferences::SetPrefsValue("LastVersion", "0.9");

  std::exception_ptr error;
  try {
    App::Current()->Event_Open();
  } catch (...) {
    error = std::current_exception();
  }
  EXPECT_FALSE(Veltane::QV_SoundManager::MusicEnabled());
  EXPECT_TRUE(Veltane::QV_SoundManager::SoundEffectsEnabled());
  ASSERT_TRUE(error) << "a missing bugs script must stop the start-up";
  auto window = App::Current()->GetMainWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->cvsGame()->Page().IsNil());

  testing::internal::CaptureStderr();
  fw::ReportUnhandledException(error);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitStatus, 1);
  EXPECT_NE(log.find("bugs"), std::string::npos) << log;
  // The crash road saves nothing.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("LastVersion"), "0.9");
  std::filesystem::remove_all(folder);
}

}  // namespace
