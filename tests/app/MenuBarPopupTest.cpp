// The game window has no menu bar: on the menu screen F10 and a secondary
// click open the menu bar's model as a pop-up, with its enabling pass and
// commands; over a game being played they open nothing.

#include "FakeDisplay.h"
#include "GameDriver.h"
#include "ScreenLayout.h"
#include "app/App.h"
#include "app/MenuItems.h"
#include "app/wndMain.h"

#include "core/ServiceHooks.h"
#include "game/content/GameHost.h"
#include "game/play/GameScreen.h"

#include "framework/controls/DisplayModes.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/PopupMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKeyF10 = 0x6D;

TEST(MenuBarPopupTest, F10AndASecondaryClickOnTheMenuScreenOpenTheMenuBarAsAPopUp) {
  GameDriver game;
  auto display = std::make_shared<FakeDisplay>();
  display->modes = {FakeDisplay::Mode(1280, 1024, 1)};
  display->current = display->modes[0];
  fw::DisplayModes::SetBackend(display);
  const auto playAt = ScriptButtonOf("menu", "game");
  ASSERT_TRUE(playAt);
  game.Start();
  auto window = App::Current()->GetMainWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(game.RunUntil([&] { return game.ScreenName() == "menu"; }, 60 * 30)) << game.ScreenName();

  int about = 0;
  ServiceHooks::ShowAboutWindow = [&] { ++about; };
  std::vector<std::string> seen;
  fw::SetPopupResponder([&](const fw::Ref<fw::MenuItem>& menu) -> fw::Ref<fw::MenuItem> {
    std::string tops;
    for (int i = 0; i < menu->Count(); ++i) tops += menu->Item(i)->Name() + " ";
    seen.push_back(tops);
    // The enabling pass ran, and the game's buttons are out of reach.
    EXPECT_TRUE(HelpAbout()->Enabled());
    EXPECT_FALSE(Veltane::GameHost::IsWindowActive(window));
    return HelpAbout();
  });

  game.PressKey(kKeyF10);
  ASSERT_TRUE(game.RunUntil([&] { return about == 1; }, 60)) << seen.size();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("HelpMenu"), std::string::npos) << seen[0];
  EXPECT_TRUE(Veltane::GameHost::IsWindowActive(window));

  // A plain press is the game's; a secondary one opens the menu.
  window->cvsGame_MouseDown(400, 300);
  EXPECT_EQ(about, 1);
  fw::Mouse::SimulateContextualClick();
  window->cvsGame_MouseDown(400, 300);
  EXPECT_EQ(about, 2);
  EXPECT_EQ(game.ScreenName(), "menu");

  // Over a game being played: nothing.
  ASSERT_TRUE(game.ClickAndWait(playAt->x, playAt->y, [&] { return !game.Play().IsNil(); }));
  game.PressKey(kKeyF10);
  game.RunFrames(10);
  fw::Mouse::SimulateContextualClick();
  window->cvsGame_MouseDown(400, 300);
  EXPECT_EQ(seen.size(), 2u);
  fw::SetPopupResponder(nullptr);
}

}  // namespace
