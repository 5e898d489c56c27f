// The menu actions that act on a play screen: "game" starts one, "resume"
// lifts its pause, "continue" closes its round-up and starts the next level;
// and the pause overlay's button, clicked with the mouse, gets there.

#include "PlayFixture.h"

#include "game/content/GameHost.h"
#include "game/content/Images.h"
#include "game/content/Images_p.h"
#include "game/screens/Pointer.h"
#include "game/screens/RoundupScreen.h"

#include "framework/system/Application.h"
#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class PlayMenuActions : public PlayTest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    WritePicture("miscellaneous/button.png", 100, 40, 0x3050A0);
    WritePicture("miscellaneous/button-down.png", 100, 40, 0x203070);
    WritePicture("miscellaneous/button-hover.png", 100, 40, 0x4070D0);
    Veltane::Images::private_Reset();
    WriteScript("screens", std::string("<screen><name>game</name>") + PlayTest::kHud +
                               R"(</screen>
      <screen><name>menu</name><button x="400" y="270" text="Play" action="game"/></screen>
      <screen><name>pause</name><button x="400" y="250" text="Resume" action="resume"/></screen>
      <screen><name>roundup</name><button x="400" y="516" text="Continue" action="continue"/></screen>
      <screen><name>scores</name><button x="280" y="470" text="Main Menu" action="menu"/></screen>
      <screen><name>game over</name></screen><screen><name>credits</name></screen>)");
    Veltane::Screens::LoadList();
    Veltane::GameHost::IsWindowActive = [](const fw::Ref<fw::Window>&) { return true; };
    fw::Keyboard::ResetState();
  }

  void TearDown() override {
    Veltane::GameHost::IsWindowActive.Clear();
    fw::Keyboard::ResetState();
    fw::ControlMouse::ClearSimulation();
    PlayFixture::TearDown();
    Veltane::Images::private_Reset();
  }
};

TEST_F(PlayMenuActions, GameStartsANewPlayScreenAtLevelOne) {
  NewGame();
  surface->SetPage(Veltane::Screens::LoadScreen("menu"));
  screen = nullptr;
  surface->ButtonClicked("Game");
  screen = surface->Page().As<Veltane::GameScreen>();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->Running());
  EXPECT_EQ(screen->Score->Level, 1);
}

TEST_F(PlayMenuActions, ResumeLiftsThePauseAndOtherwiseChangesNothing) {
  NewGame();
  Steps(3);
  screen->SetPaused(true);
  ASSERT_FALSE(screen->Running());
  surface->ButtonClicked("RESUME");
  EXPECT_FALSE(screen->Paused());
  EXPECT_FALSE(screen->Pause->Visible());
  EXPECT_TRUE(screen->Running());
  EXPECT_EQ(screen->Cursor().get(), screen->CurrentWeapon().get());

  surface->ButtonClicked("resume");
  EXPECT_TRUE(screen->Running());
  EXPECT_EQ(screen->Score->Level, 1);
}

TEST_F(PlayMenuActions, ContinueClosesTheRoundupAndStartsTheNextLevel) {
  NewGame();
  screen->ShowRoundup(true);
  ASSERT_TRUE(screen->roundup->Visible());
  surface->ButtonClicked("continue");
  EXPECT_FALSE(screen->roundup->Visible());
  EXPECT_FALSE(screen->roundup->Running());
  EXPECT_TRUE(screen->Running());
  EXPECT_EQ(screen->Score->Level, 2);
}

TEST_F(PlayMenuActions, TheResumeButtonOfThePauseOverlayTakesAQuickClick) {
  NewGame();
  screen->SetPaused(true);
  const auto pause = screen->Pause;
  ASSERT_TRUE(pause->Running());
  auto frame = [&] {
    pause->Update(1.0 / 60);
    fw::Application::DoEvents();
  };
  fw::ControlMouse::SimulatePosition(400, 250);
  frame();  // the pointer reaches the button
  // A click shorter than a frame: pressed and released between two frames.
  fw::Mouse::SimulateButton(true);
  fw::Mouse::SimulateButton(false);
  for (int i = 0; i < 3 && screen->Paused(); ++i) frame();
  EXPECT_FALSE(screen->Paused());
  EXPECT_FALSE(pause->Visible());
  EXPECT_TRUE(screen->Running());
}

// A tap: the pointer comes onto the button and clicks there within one
// frame (a touch screen, a tablet, a remote desktop sending both at once).
// The button judges the press where it was made, so the first tap acts, on
// a page, on a page that followed a game over, and on the play screen's
// overlays alike.
TEST_F(PlayMenuActions, AMoveAndAClickWithinOneFrameWorkOnEveryKindOfButton) {
  enum class Kind { Menu, Scores, Pause, Roundup };
  struct Case {
    Kind kind;
    int x, y;
    const char* what;
  } cases[] = {{Kind::Menu, 400, 270, "Play on the menu"},
               {Kind::Scores, 280, 470, "Main Menu on the scores after a game over"},
               {Kind::Pause, 400, 250, "Resume on the pause overlay"},
               {Kind::Roundup, 400, 516, "Continue on the round-up"}};
  for (const Case& c : cases) {
    NewGame();
    fw::Ref<Veltane::VeltaneScreen> stepped;
    std::function<bool()> done;
    switch (c.kind) {
      case Kind::Menu:
        stepped = Veltane::Screens::LoadScreen("menu");
        surface->SetPage(stepped);
        done = [&] { return surface->Page().As<Veltane::GameScreen>() != nullptr; };
        break;
      case Kind::Scores: {
        stepped = Veltane::Screens::LoadScreen("scores");
        surface->SetPage(stepped);
        // As the game-over overlay leaves it: a new pointer of its own.
        stepped->SetCursor(fw::New<Veltane::Pointer>());
        done = [&] { 
          const auto page = surface->Page().As<Veltane::VeltaneScreen>();
          return page && page->Name() == "menu";
        };
        break;
      }
      case Kind::Pause:
        screen->SetPaused(true);
        stepped = screen->Pause;
        done = [&] { return !screen->Paused(); };
        break;
      case Kind::Roundup:
        screen->ShowRoundup(true);
        stepped = screen->roundup;
        done = [&] { return screen->Score->Level == 2; };
        break;
    }
    auto frame = [&] {
      stepped->Update(1.0 / 60);
      fw::Application::DoEvents();
    };
    // Away from every button for a frame, so the cursor stands there.
    fw::ControlMouse::SimulatePosition(700, 40);
    frame();
    fw::ControlMouse::SimulatePosition(c.x, c.y);
    fw::Mouse::SimulateButton(true);
    fw::Mouse::SimulateButton(false);
    for (int i = 0; i < 4 && !done(); ++i) frame();
    EXPECT_TRUE(done()) << c.what;
    // Nothing of this case runs on into the next.
    stepped->Stop();
    if (auto page = surface->Page()) page->Stop();
    screen->Stop();
    fw::Keyboard::ResetState();
  }
}

// A second press that comes as the first click's action replaces the page
// (a double click on Play): the rest of the old button's step runs on a
// page that has left the surface, and the game starts once.
TEST_F(PlayMenuActions, ADoubleClickOnPlayStartsOneGame) {
  NewGame();
  const fw::Ref<Veltane::VeltaneScreen> menu = Veltane::Screens::LoadScreen("menu");
  surface->SetPage(menu);
  auto frame = [&] {
    menu->Update(1.0 / 60);
    fw::Application::DoEvents();
  };
  fw::ControlMouse::SimulatePosition(400, 270);
  frame();
  fw::Mouse::SimulateButton(true);
  frame();
  fw::Mouse::SimulateButton(false);
  frame();  // the release over the button latches the click
  fw::Mouse::SimulateButton(true);
  ASSERT_NO_FATAL_FAILURE(frame());  // the click is reported: the game's page
  const auto game = surface->Page().As<Veltane::GameScreen>();
  ASSERT_TRUE(game);
  fw::Mouse::SimulateButton(false);
  frame();
  frame();
  EXPECT_EQ(surface->Page(), game);
  menu->Stop();
  game->Stop();
  screen->Stop();
}

}  // namespace
