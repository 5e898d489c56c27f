// The application object's own work: the quit pass over the open windows,
// the game window's look-ups, start-up with the player's sound switches, and
// start-up on broken content, which is shown in a box before the end.

#include "FakeDisplay.h"
#include "tests/app/AppTestPeers.h"

#include "app/App.h"
#include "app/Engine.h"
#include "app/Startup.h"
#include "app/wndMain.h"

#include "core/CorePreferences.h"
#include "core/FolderItemExtension.h"
#include "core/ServiceHooks.h"
#include "game/content/QV_SoundManager.h"
#include "game/content/Veltane.h"
#include "game/play/GameSurface.h"
#include "game/screens/VeltaneScreen.h"
#include "ui/WindowTVX.h"
#include "windows/ccBugReporter.h"
#include "windows/wndBugReporter.h"
#include "windows/wndBugReporterInteractive.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/MessageBox.h"
#include "framework/controls/MessageDialog.h"
#include "framework/controls/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

  // A display at 1280 x 1024 that offers 800 x 600, with the switch on.
  static std::shared_ptr<FakeDisplay> SwitchingDisplay() {
    auto display = std::make_shared<FakeDisplay>();
    display->modes = {FakeDisplay::Mode(1280, 1024, 1), FakeDisplay::Mode(800, 600, 2)};
    display->current = display->modes[0];
    fw::DisplayModes::SetBackend(display);
    CorePreferences::SetPrefsValue("SwitchResolution", true, false);
    return display;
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

// File > Quit (Ctrl+Q runs it) over a support message that was typed and
// not sent asks first: Keep Editing cancels the quit, and nothing closes;
// Discard lets it go on, and the quit pass then closes the window without
// asking again.
TEST_F(AppTest, QuitOverAnUnsentSupportMessageAsksAndKeepEditingCancelsIt) {
  auto plain = Open("plain");
  auto support = fw::New<wndBugReporterInteractive>();
  support->myBugReporter()->ReporterStyle = ccBugReporter::ReporterStyles::ContactSupport;
  support->myBugReporter()->ConfigureControls();
  support->Show("", true);
  support->myBugReporter()->txtReproducing()->SetValue("The bugs stop moving.");
  std::vector<std::string> questions;
  bool discard = false;
  fw::SetMessageDialogResponder([&](fw::MessageDialog& d) {
    questions.push_back(d.Message);
    return discard ? d.ActionButton : d.CancelButton;
  });
  const std::vector<std::string> once{ccBugReporter::kDiscardQuestion};

  EXPECT_TRUE(fw::MenuCommands::DispatchName("FileQuit"));
  EXPECT_EQ(questions, once);
  EXPECT_FALSE(fw::Application::Current()->Quitting()) << "Keep Editing did not cancel the quit";
  EXPECT_FALSE(support->IsClosed());
  EXPECT_FALSE(plain->IsClosed());
  EXPECT_EQ(support->myBugReporter()->txtReproducing()->Value(), "The bugs stop moving.");

  discard = true;
  EXPECT_TRUE(fw::MenuCommands::DispatchName("FileQuit"));
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_TRUE(fw::Application::Current()->Quitting()) << "Discard did not let the quit go on";
  App::Current()->QuitWithoutSaving = true;
  App::Current()->PerformAlmostQuit();
  EXPECT_TRUE(support->IsClosed());
  EXPECT_TRUE(plain->IsClosed());
  EXPECT_EQ(questions.size(), 2u) << "the quit pass asked again";
  fw::SetMessageDialogResponder(nullptr);
}

// The crash form's "Quit Now" is the user's answer already: typed text or
// not, the program ends in order with status 1 and nothing asks.
TEST_F(AppTest, QuitNowOnTheCrashFormEndsWithoutAQuestion) {
  auto crash = fw::New<wndBugReporter>();
  crash->myBugReporter()->ReporterStyle = ccBugReporter::ReporterStyles::Crashed;
  crash->myBugReporter()->ConfigureControls();
  crash->Show("", true);
  crash->myBugReporter()->txtReproducing()->SetValue("Clicked Play.");
  int questions = 0;
  fw::SetMessageDialogResponder([&](fw::MessageDialog& d) {
    ++questions;
    return d.ActionButton;
  });
  App::Current()->QuitWithoutSaving = true;
  App::QuitAfterCrash();
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(crash->IsClosed());
  EXPECT_EQ(exitStatus, 1);
  fw::SetMessageDialogResponder(nullptr);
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
  const auto display = SwitchingDisplay();
  const auto user = *display->current;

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
  // A tap shorter than any turn of the event loop still counts.
  press({fw::Keyboard::kKeyControl, kComma}, true);
  press({kComma, fw::Keyboard::kKeyControl}, false);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return preferences == 3; }, 10000));

  // With a dialog in front only Command-Q is taken, and it quits.
  auto dialog = fw::New<WindowTVX>();
  dialog->Show();
  dialog->Activate();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return dialog->IsActiveWindow(); }, 10000));
  press({fw::Keyboard::kKeyControl, kComma}, true);
  press({kComma}, false);
  fw::Application::RunUntil([] { return false; }, 300);
  EXPECT_EQ(preferences, 3);
  ASSERT_FALSE(fw::Application::Current()->Quitting());
  press({fw::Keyboard::kKeyQ}, true);
  press({fw::Keyboard::kKeyQ, fw::Keyboard::kKeyControl}, false);
  EXPECT_TRUE(fw::Application::RunUntil([] { return fw::Application::Current()->Quitting(); }, 10000));

  fw::Keyboard::ResetState();
  ServiceHooks::ShowPreferencesWindow = nullptr;
  ServiceHooks::ShowHelpViewer = nullptr;
  fw::Window::SetActivationByFramework(false);
}

TEST_F(AppTest, StartUpAppliesThePlayersSoundSwitchesAndBrokenContentIsShownInABoxThenEnds) {
  // Content whose first level names a bug the bugs script lacks: the
  // screens and levels load, then the bugs script is refused.
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "veltane-unknown-bug";
  std::filesystem::remove_all(folder);
  std::filesystem::copy(VELTANE_TEST_RESOURCES, folder, std::filesystem::copy_options::recursive);
  {
    const auto levels = folder / "scripts" / "levels.xml";
    std::ifstream in(levels);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("<level>"), 7, "<level><bug name=\"gryphon\"/>");
    std::filesystem::remove(levels);
    std::ofstream(levels) << text;
  }
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(folder.string()));
  fw::Screens::SetTestScreens({{0, 0, 1280, 1024, 0, 0, 1280, 1024}});
  const auto display = SwitchingDisplay();
  const auto user = *display->current;
  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  CorePreferences::SetPrefsValue("LastVersion", "0.9");

  std::vector<std::string> boxes;
  std::optional<fw::DisplayMode> modeAtTheBox;
  bool windowShownAtTheBox = true;
  fw::SetMessageBoxSink([&](std::string_view text) {
    boxes.emplace_back(text);
    modeAtTheBox = display->current;
    auto window = App::Current()->GetMainWindow();
    windowShownAtTheBox = window && window->Visible();
  });
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(App::Current()->Event_Open());
  const std::string log = testing::internal::GetCapturedStderr();
  fw::SetMessageBoxSink({});
  EXPECT_FALSE(Veltane::QV_SoundManager::MusicEnabled());
  EXPECT_TRUE(Veltane::QV_SoundManager::SoundEffectsEnabled());

  ASSERT_EQ(boxes.size(), 1u) << log;
  EXPECT_EQ(boxes[0],
            "The game can't start: its content is damaged.\n\nCouldn't parse scripts/bugs.xml file\n"
            "Level 1 names the bug \"gryphon\", not found in scripts/bugs.xml file");
  EXPECT_EQ(modeAtTheBox, user) << "the player's own mode comes back before the box";
  EXPECT_FALSE(windowShownAtTheBox);
  EXPECT_NE(log.find("gryphon"), std::string::npos) << log;
  EXPECT_EQ(exitStatus, 1);
  auto window = App::Current()->GetMainWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->cvsGame()->Page().IsNil());
  // Nothing is saved on the way out.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("LastVersion"), "0.9");
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// What start-up has to tell once the menu is up (settings reset from a
// damaged file) waits until the game window has shown a frame of the menu:
// the menu's show, where the start-up is finalised, comes while the loading
// screen's last frame is still on screen.
TEST_F(AppTest, WhatTheMenuWaitsForComesAfterAFrameOfTheMenuIsShown) {
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES)));
  fw::Screens::SetTestScreens({{0, 0, 1280, 1024, 0, 0, 1280, 1024}});
  const auto display = SwitchingDisplay();
  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  std::vector<std::string> boxes;
  fw::SetMessageBoxSink([&](std::string_view text) { boxes.emplace_back(text); });
  ASSERT_NO_THROW(App::Current()->Event_Open());
  auto window = App::Current()->GetMainWindow();
  ASSERT_TRUE(window);
  const fw::Ref<Veltane::GameSurface> surface = window->cvsGame();
  ASSERT_TRUE(fw::Application::RunUntil(
      [&] {
        auto page = surface->Page().As<Veltane::VeltaneScreen>();
        return page && page->Name() == "menu";
      },
      60000));
  ASSERT_TRUE(Startup::AfterMenuFrame);
  const uint64_t shown = surface->FramesShown();
  bool ran = false;
  uint64_t shownWhenRun = 0;
  Startup::AfterMenuFrame([&] {
    ran = true;
    shownWhenRun = surface->FramesShown();
  });
  EXPECT_FALSE(ran) << "not from inside the show";
  ASSERT_TRUE(fw::Application::RunUntil([&] { return ran; }, 10000));
  EXPECT_GT(shownWhenRun, shown);
  // A step may wait for the next frame anew: that one runs after a later frame.
  uint64_t shownWhenAsked = 0, shownWhenRunAgain = 0;
  bool ranAgain = false;
  Startup::AfterMenuFrame([&] {
    shownWhenAsked = surface->FramesShown();
    Startup::AfterMenuFrame([&] {
      ranAgain = true;
      shownWhenRunAgain = surface->FramesShown();
    });
  });
  ASSERT_TRUE(fw::Application::RunUntil([&] { return ranAgain; }, 10000));
  EXPECT_GT(shownWhenRunAgain, shownWhenAsked);
  fw::SetMessageBoxSink({});
  EXPECT_EQ(exitStatus, -1) << (boxes.empty() ? "" : boxes[0]);
}

}  // namespace
