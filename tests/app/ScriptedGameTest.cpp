// A whole game in this process on the real content, driven like a player
// would: the loading screen to the menu, "Play", the first level played by
// a simple aiming bot to its end, a pause with Esc and a resume, the
// next level, a lethal bite, the new high score typed in by a timer, the
// scores, back to the menu and "Quit". Game time runs on a test clock, one
// sixtieth of a second per frame, and the game's random draws are seeded.

#include "FakeDisplay.h"
#include "GameDriver.h"
#include "ScreenLayout.h"

#include "app/App.h"
#include "app/wndMain.h"

#include "core/CorePreferences.h"
#include "game/content/GameHost.h"
#include "game/content/QV_SoundManager.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bugs.h"
#include "game/combat/Levels.h"
#include "game/combat/Powerups.h"
#include "game/combat/Weapons.h"
#include "game/play/GameScreen.h"
#include "game/play/GameSurface.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/VeltaneScreen.h"

#include "framework/system/Application.h"
#include "framework/controls/Cursors.h"
#include "framework/system/Keyboard.h"
#include "framework/graphics/Picture.h"
#include "rbgl/RBGLPicture.h"
#include "sprites/RBGLSprite.h"

#include "framework/controls/ControlMouse.h"
#include "tests/common/XServer.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QPoint>

#include <memory>
#include <ostream>

namespace {

TEST(ScriptedGameTest, FromTheLoadingScreenThroughALevelToTheHighScoresAndQuit) {
  GameDriver game;
  // The display offers no mode to switch to.
  auto display = std::make_shared<FakeDisplay>();
  display->modes = {FakeDisplay::Mode(1280, 1024, 1)};
  display->current = display->modes[0];
  fw::DisplayModes::SetBackend(display);

  // The buttons stand where the screens script puts them.
  const auto playAt = ScriptButtonOf("menu", "game"), quitAt = ScriptButtonOf("menu", "quit"),
             resumeAt = ScriptButtonOf("pause", "resume"), backAt = ScriptButtonOf("scores", "menu");
  ASSERT_TRUE(playAt && quitAt && resumeAt && backAt) << "the screens script lacks a button the test presses";

  // Should the game end early, the window still gets its answer.
  game.AnswerNewHighScoreWith("Tess|ter, 1:2");
  game.Start();
  auto window = App::Current()->GetMainWindow();
  ASSERT_TRUE(window);
  auto surface = window->cvsGame();
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->Width(), 800);
  EXPECT_EQ(surface->Height(), 600);

  ASSERT_TRUE(game.RunUntil([&] { return game.ScreenName() == "menu"; }, 60 * 30)) << game.ScreenName();
  ASSERT_TRUE(game.ClickAndWait(playAt->x, playAt->y, [&] { return !game.Play().IsNil(); }));
  auto play = game.Play();

  // The first level, played to its end: the second level takes its place.
  ASSERT_TRUE(game.RunUntil([&] { return !play->level.IsNil(); }, 60 * 10));
  const auto first = play->level;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        game.AimAndFire();
        return !play->level.IsNil() && play->level != first;
      },
      60 * 240))
      << "bugs left: " << play->bugs.size() << ", health " << play->health;
  fw::Mouse::SimulateButton(false);
  const int64_t afterLevelOne = play->Score->Points;
  EXPECT_GT(afterLevelOne, 0);
  EXPECT_GT(play->health, 0);

  // Esc pauses; the pause menu's "Resume" goes on.
  game.RunFrames(30);
  game.PressKey(fw::Keyboard::kKeyEscape);
  EXPECT_TRUE(play->Paused());
  ASSERT_TRUE(game.ClickAndWait(resumeAt->x, resumeAt->y, [&] { return !play->Paused(); }));

  // A lethal bite; the high score is typed in while the game waits.
  game.RunFrames(10);
  play->Bite(nullptr);
  ASSERT_TRUE(game.RunUntil([&] { return game.ScreenName() == "scores"; }, 60 * 30)) << game.ScreenName();
  EXPECT_TRUE(game.HighScoreAnswered());

  ASSERT_GE(Veltane::Scores::Count(), 1);
  EXPECT_EQ(Veltane::Scores::Entry(0).Name, "Tess|ter, 1:2");
  EXPECT_GE(Veltane::Scores::Entry(0).Points, afterLevelOne);
  EXPECT_FALSE(CorePreferences::GetPrefsStrValue("SavedScores").empty());

  // The scores screen's "Main Menu" button leads back to the menu.
  const bool back = game.ClickAndWait(backAt->x, backAt->y, [&] { return game.ScreenName() == "menu"; });
  EXPECT_TRUE(back) << "the scores screen reached from the game over shows no buttons";
  if (!back) {
    window->cvsGame()->ButtonClicked("menu");
    ASSERT_TRUE(game.RunUntil([&] { return game.ScreenName() == "menu"; }, 60 * 10));
  }
  const bool quit = game.ClickAndWait(quitAt->x, quitAt->y, [&] { return game.QuitStatus().has_value(); });
  EXPECT_TRUE(quit) << "the menu's Quit button did nothing";
  if (!quit) window->cvsGame()->ButtonClicked("quit");
  ASSERT_TRUE(game.QuitStatus().has_value());
  EXPECT_EQ(*game.QuitStatus(), 0);

  // The application's quit: the quit work, then the sound goes quiet. The
  // scores survive a fresh read of the store.
  App::Current()->Event_Close();
  EXPECT_TRUE(Veltane::QV_SoundManager::Music().IsNil());
  EXPECT_EQ(Veltane::QV_SoundManager::FadeCount(), 0);
  // A full-screen window leaves full screen before it closes. A window timer
  // on real time watches for that, and gives up on game time: each frame
  // here also waits for the window's own events, else a fast machine runs
  // the frames out before the timer's first turn.
  EXPECT_TRUE(game.RunUntil(
      [] {
        fw::Application::DoEvents(20);
        return App::Current()->GetMainWindow().IsNil();
      },
      60 * 10));
  Veltane::Scores::Load();
  ASSERT_GE(Veltane::Scores::Count(), 1);
  EXPECT_EQ(Veltane::Scores::Entry(0).Name, "Tess|ter, 1:2");
}

// While a game is played its weapon is the pointer, drawn on the playfield
// only: a pointer that leaves the field (on a screen of other proportions,
// into the black bars beside it) is brought back to the field's edge. A
// paused game lets it go where it likes.
TEST(ScriptedGameTest, WhileAGameIsPlayedThePointerStaysOnThePlayfield) {
  // The real pointer and the window's activation are the display's: tests
  // beside this one move the one and take the other.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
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
  auto surface = window->cvsGame();
  ASSERT_TRUE(game.RunUntil([&] { return game.ScreenName() == "menu"; }, 60 * 30)) << game.ScreenName();
  ASSERT_TRUE(game.ClickAndWait(playAt->x, playAt->y, [&] { return !game.Play().IsNil(); }));
  auto play = game.Play();
  ASSERT_TRUE(game.RunUntil([&] { return !play->level.IsNil(); }, 60 * 10));

  // The real pointer from here on; where the field's corner is on the screen.
  fw::ControlMouse::ClearSimulation();
  QCursor::setPos(400, 300);
  game.RunFrames(5);
  const QPoint corner(400 - (fw::ControlMouse::MouseX(*surface) - surface->Left()),
                      300 - (fw::ControlMouse::MouseY(*surface) - surface->Top()));
  auto onField = [&] {
    const int x = fw::ControlMouse::MouseX(*surface) - surface->Left();
    const int y = fw::ControlMouse::MouseY(*surface) - surface->Top();
    return x >= 0 && x < 800 && y >= 0 && y < 600;
  };
  if (QCursor::pos() != QPoint(400, 300) || !onField()) GTEST_SKIP() << "the display does not move the pointer";

  ASSERT_TRUE(play->Running() && !play->Paused());
  QCursor::setPos(corner + QPoint(900, 300));
  EXPECT_TRUE(game.RunUntil(onField, 120)) << "the pointer was left beside the field";
  EXPECT_EQ(QCursor::pos(), corner + QPoint(799, 300));

  game.PressKey(fw::Keyboard::kKeyEscape);
  ASSERT_TRUE(play->Paused());
  QCursor::setPos(corner + QPoint(900, 300));
  game.RunFrames(30);
  EXPECT_EQ(QCursor::pos(), corner + QPoint(900, 300)) << "paused, the pointer goes where it likes";
}

// What is alive at the menu: the content a game wants is loaded once and
// stays for the games after; a game must leave nothing else behind.
// The GL textures are not compared: a picture gets its texture the first
// time it is drawn, and a game may draw one that the games before did not
// (a bug's rarer look); they go with their pictures.
struct LiveAtMenu {
  int64_t sprites = RBGLSprites::RBGLSprite::Live();
  int64_t pictures = fw::Picture::Live();
  int64_t glPictures = RBGL::RBGLPicture::Live();
  int64_t textures = RBGL::RBGLPicture::LiveTextures();
  bool operator==(const LiveAtMenu& other) const {
    return sprites == other.sprites && pictures == other.pictures && glPictures == other.glPictures;
  }
};

std::ostream& operator<<(std::ostream& out, const LiveAtMenu& c) {
  return out << c.sprites << " sprites, " << c.pictures << " pictures, " << c.glPictures << " GL pictures, "
             << c.textures << " textures";
}

// Two games in a row, every level of each played for ten seconds (the
// cheats skip to the next), each left for the menu from the pause menu: the
// sprites, pictures and GL pictures alive at the menu after the second game
// are what they were after the first.
TEST(ScriptedGameTest, GamesInARowLeaveNoMoreAliveAtTheMenuThanTheFirst) {
  GameDriver game;
  CorePreferences::SetPrefsValue("EnableCheats", true, false);
  const auto playAt = ScriptButtonOf("menu", "game"), menuAt = ScriptButtonOf("pause", "menu");
  ASSERT_TRUE(playAt && menuAt) << "the screens script lacks a button the test presses";
  game.Start();
  ASSERT_TRUE(game.RunUntil([&] { return game.ScreenName() == "menu"; }, 60 * 30)) << game.ScreenName();
  // Each weapon, power-up and bug kind is made the first time a game wants
  // it and then kept as the template of the games after: all of them made
  // now, what is left after a game is the game's.
  for (const std::string& name : Veltane::Weapons::WeaponList()) (void)Veltane::Weapons::LoadWeapon(name);
  for (const std::string& name : Veltane::Powerups::PowerupList()) (void)Veltane::Powerups::LoadPowerup(name);
  for (const std::string& name : Veltane::Bugs::GetList()) (void)Veltane::Bugs::LoadBug(name);

  std::vector<LiveAtMenu> afterGames;
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(game.ClickAndWait(playAt->x, playAt->y, [&] { return !game.Play().IsNil(); })) << "game " << round;
    auto play = game.Play();
    play->Event_GameKey("i");
    ASSERT_TRUE(play->Invincible);
    for (int64_t level = 1; level <= Veltane::Levels::Count(); ++level) {
      game.RunUntil(
          [&] {
            game.AimAndFire();
            return false;
          },
          60 * 10);
      fw::Mouse::SimulateButton(false);
      if (level < Veltane::Levels::Count()) play->Event_GameKey("r");
    }
    game.PressKey(fw::Keyboard::kKeyEscape);
    ASSERT_TRUE(play->Paused()) << "game " << round;
    ASSERT_TRUE(game.ClickAndWait(menuAt->x, menuAt->y, [&] { return game.ScreenName() == "menu"; }))
        << "game " << round << ": " << game.ScreenName();
    play.Reset();
    // The menu fades in from the game's last frame, and the game's last
    // effects fade out.
    game.RunFrames(600);
    afterGames.push_back(LiveAtMenu{});
  }
  EXPECT_EQ(afterGames[1], afterGames[0]);
}

}  // namespace
