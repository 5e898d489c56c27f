#pragma once
// The world every screens test runs in: a resources folder of its own with
// the interface pictures, a bugs script and a screens script written by the
// test; the game's hooks recorded; the mouse and keys simulated; a game
// surface in a window when the test needs one. Frames are stepped by hand.

#include "tests/game/GameFixture.h"

#include "game/content/GameHost.h"
#include "game/content/Images.h"
#include "game/content/Images_p.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bugs.h"
#include "game/play/GameSurface.h"
#include "game/play/Screens.h"
#include "game/screens/Scores.h"
#include "game/screens/VeltaneScreen.h"

#include "core/CorePreferences.h"

#include "framework/system/Application.h"
#include "framework/controls/ControlMouse.h"
#include "framework/files/FolderItem.h"
#include "framework/graphics/Graphics.h"
#include "framework/system/Keyboard.h"
#include "framework/graphics/Picture.h"
#include "framework/controls/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ScreensTest {

// A bugs script with two kinds: "ant" (kill 5, capture 7, a 40 x 20 death
// picture) and "wasp" (kill 1000, capture 3, a 10 x 40 death picture).
inline const char* kBugs = R"(<?xml version="1.0"?>
<bugs>
  <bug><name>ant</name>
    <sequence name="death" duration="0.3"><frame file="bugs/ant.png"/></sequence>
    <health>3</health><points kill="5" capture="7"/></bug>
  <bug><name>wasp</name>
    <sequence name="death" duration="0.3"><frame file="bugs/wasp.png"/></sequence>
    <health>3</health><points kill="1000" capture="3"/></bug>
</bugs>
)";

class ScreensFixture : public GameTest::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WritePicture("miscellaneous/button.png", 100, 40, 0x3050A0);
    WritePicture("miscellaneous/button-down.png", 100, 40, 0x203070);
    WritePicture("miscellaneous/button-hover.png", 100, 40, 0x4070D0);
    WritePicture("miscellaneous/pointer.png", 64, 64, 0xFFFFFF);
    WritePicture("miscellaneous/arm.png", 64, 48, 0xC08060);
    WritePicture("bugs/ant.png", 40, 20, 0x202020);
    WritePicture("bugs/wasp.png", 10, 40, 0x808000);
    WriteFile("scripts/bugs.xml", kBugs);
    Veltane::Bugs::LoadList();
    // The store lives under the test's own HOME (see TestMain).
    CorePreferences::SetBundleIdentifier("test.veltane.screens");
    if (!CorePreferences::HasInitialized) CorePreferences::Load();
    CorePreferences::SetPrefsValue("SavedScores", "");
    Veltane::Scores::Load();
    fw::Keyboard::ResetState();
    fw::ControlMouse::SimulatePosition(0, 0);
    Veltane::GameHost::Finalize = [this] { hooks.push_back("finalize"); };
    Veltane::GameHost::Quit = [this](int code) { hooks.push_back("quit " + std::to_string(code)); };
    Veltane::GameHost::ShowPreferencesWindow = [this] { hooks.push_back("preferences"); };
    Veltane::GameHost::IsWindowActive = [this](const fw::Ref<fw::Window>&) { return windowActive; };
  }

  void TearDown() override {
    if (surface) {
      if (auto page = surface->Page()) page->Stop();
    }
    surface = nullptr;
    window = nullptr;
    Veltane::GameHost::Finalize.Clear();
    Veltane::GameHost::Quit.Clear();
    Veltane::GameHost::ShowPreferencesWindow.Clear();
    Veltane::GameHost::IsWindowActive.Clear();
    fw::Keyboard::ResetState();
    fw::ControlMouse::ClearSimulation();
    CorePreferences::SetPrefsValue("SavedScores", "");
    Veltane::Scores::Load();
    GameFixture::TearDown();
  }

  // A screens script of these screen records, loaded into the catalogue.
  void LoadScreens(const std::string& records) {
    WriteFile("scripts/screens.xml", "<?xml version=\"1.0\"?>\n<screens>" + records + "</screens>\n");
    Veltane::Screens::LoadList();
  }

  // A game surface of 800 x 600 in a window, open.
  void MakeSurface() {
    window = fw::New<fw::Window>();
    window->SetSize(800, 600);
    surface = fw::New<Veltane::GameSurface>(window);
    surface->SetBounds(0, 0, 800, 600);
    surface->RaiseOpen();
  }

  void Mouse(int x, int y, bool down) {
    fw::ControlMouse::SimulatePosition(x, y);
    fw::Mouse::SimulateButton(down);
  }

  // Control back in the event loop, as between two frames of the game.
  static void NextTurn() { fw::Application::DoEvents(); }

  std::vector<std::string> hooks;
  bool windowActive = true;
  fw::Ref<fw::Window> window;
  fw::Ref<Veltane::GameSurface> surface;
};

}  // namespace ScreensTest
