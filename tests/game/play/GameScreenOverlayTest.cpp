// Pause, round-up and game-over overlays over the play screen: which of
// them shows, whether the play screen runs, and who is the cursor.

#include "PlayFixture.h"

#include "game/content/QV_SoundManager.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/RoundupScreen.h"

namespace {

using PlayTest::PlayFixture;

class Overlays : public PlayFixture {
 protected:
  // Running, weapon as cursor, pause shown, round-up shown.
  std::string State() {
    // Builds one string per state so that a failing row shows all of it at once. The cursor is
    // compared by identity with the held weapon, and an overlay that is visible but not running
    // gets "-stopped", which no row expects.
    std::string s;
    s += screen->Running() ? "running" : "stopped";
    s += screen->Cursor() ? (screen->Cursor().get() == screen->CurrentWeapon().get() ? " weapon" : " other") : " none";
    s += screen->Pause->Visible() ? (screen->Pause->Running() ? " pause" : " pause-stopped") : "";
    s += screen->roundup->Visible() ? (screen->roundup->Running() ? " roundup" : " roundup-stopped") : "";
    return s;
  }
};

TEST_F(Overlays, StateTable) {
  struct Case {
    const char* action;
    const char* state;
  } cases[] = {
      {"", "running weapon"},
      {"pause", "stopped none pause"},
      {"pause", "stopped none pause"},
      {"resume", "running weapon"},
      {"lostfocus", "stopped none pause"},
      {"resume", "running weapon"},
      {"roundup", "stopped none roundup"},
      // Losing focus during the round-up pauses under it; closing the
      // round-up does not start the level beneath the pause.
      {"lostfocus", "stopped none pause roundup"},
      {"continue", "stopped none pause"},
      {"resume", "running weapon"},
      {"roundup", "stopped none roundup"},
      {"continue", "running weapon"},
  };
  NewGame();
  // Each row acts on the state the previous one left, so the order of the table matters. The
  // second "pause" checks that pausing twice changes nothing, and the first row has no action and
  // reads the fresh game.
  for (const Case& c : cases) {
    const std::string a = c.action;
    if (a == "pause") screen->SetPaused(true);
    if (a == "resume") screen->SetPaused(false);
    if (a == "lostfocus") screen->FireEvent("lostfocus");
    if (a == "roundup") screen->ShowRoundup(true);
    if (a == "continue") {
      // Continuing takes two calls, closing the round-up and then loading the next level. The
      // table does this twice, which takes the game from level 1 to level 3, the last of the
      // fixture's script.
      screen->ShowRoundup(false);
      screen->LoadLevel();
    }
    EXPECT_EQ(State(), c.state) << "after " << a;
  }
}

TEST_F(Overlays, MusicFollowsThePauseButNotTheRoundup) {
  // The files must exist before NewGame, since level 1 names music/one.wav and the pause screen
  // names music/pause.wav. The references loaded here are what the manager's current music is
  // compared with.
  WriteSound("music/one.wav");
  WriteSound("music/pause.wav");
  const fw::Ref<fw::Sound> level = Veltane::LoadSound("music/one.wav");
  const fw::Ref<fw::Sound> pause = Veltane::LoadSound("music/pause.wav");
  if (!level || !pause) GTEST_SKIP() << "no sounds without an audio back end";
  using Veltane::QV_SoundManager;
  NewGame();
  EXPECT_EQ(QV_SoundManager::Music(), level);
  screen->SetPaused(true);
  EXPECT_EQ(QV_SoundManager::Music(), pause);
  screen->SetPaused(false);
  EXPECT_EQ(QV_SoundManager::Music(), level);
  screen->ShowRoundup(true);
  EXPECT_EQ(QV_SoundManager::Music(), level);
  screen->ShowRoundup(false);
  EXPECT_EQ(QV_SoundManager::Music(), level);
  // The manager is reached through static calls and does not belong to the screen, so its music is
  // ended here and not left to the screen's teardown.
  QV_SoundManager::Shutdown();
}

TEST_F(Overlays, LostFocusPausesThroughPaused) {
  NewGame();
  // Losing focus has to set Paused and not merely show the overlay, because the next frame would
  // hide an overlay that Paused does not back.
  screen->FireEvent("lostfocus");
  EXPECT_TRUE(screen->Paused());
  EXPECT_TRUE(screen->PauseMenuShown());
  screen->SetPaused(false);
  EXPECT_FALSE(screen->Pause->Visible());
  EXPECT_TRUE(screen->Running());
}

TEST_F(Overlays, NoTimePassesForTheLevelWhilePaused) {
  NewGame();
  Steps(3);
  const double before = screen->RunTime;
  screen->SetPaused(true);
  // Step moves the clock on even while the screen is stopped but then skips Update. These 30
  // frames therefore add half a second to the clock and nothing to RunTime.
  Steps(30);
  EXPECT_EQ(screen->RunTime, before);
  screen->SetPaused(false);
  // One long frame must count in full, and exactly once: RunTime grows by 0.5, with nothing added
  // for the time spent paused.
  Step(0.5);
  EXPECT_DOUBLE_EQ(screen->RunTime, before + 0.5);
}

TEST_F(Overlays, EveryFrameBringsTheOverlayInLineWithPaused) {
  NewGame();
  // A frame that finds the overlay shown without Paused hides it again.
  screen->ShowPauseMenu(true);
  EXPECT_FALSE(screen->Running());
  // Update is called directly because showing the overlay has stopped the screen, and Step would
  // skip the frame under test.
  screen->Update(1.0 / 60.0);
  EXPECT_FALSE(screen->Pause->Visible());
  EXPECT_TRUE(screen->Running());
}

TEST_F(Overlays, RoundupTakesTheStretchScoreAndStartsAFreshOne) {
  NewGame();
  screen->AwardPoints(40);
  // Kept before the round-up opens, since ShowRoundup puts a new score object in its place. The
  // round-up must receive this same object with its 40 points, while the game's total keeps them
  // too and the level number stays.
  const auto stretch = screen->CurrentWorldScore();
  const int64_t level = screen->Score->Level;
  screen->ShowRoundup(true);
  EXPECT_EQ(screen->roundup->score.get(), stretch.get());
  EXPECT_EQ(screen->roundup->score->Points, 40);
  EXPECT_NE(screen->CurrentWorldScore().get(), stretch.get());
  EXPECT_EQ(screen->CurrentWorldScore()->Points, 0);
  screen->ShowRoundup(false);
  EXPECT_EQ(screen->Score->Level, level);
  EXPECT_EQ(screen->Score->Points, 40);
}

TEST_F(Overlays, GameOverStopsThePlayScreenBeneathIt) {
  NewGame();
  // One bite without a bug is enough to end the game. No points have been made, so the game does
  // not stop for the new-high-score window.
  screen->Bite(nullptr);
  ASSERT_TRUE(screen->gameover);
  EXPECT_EQ(screen->gameover->Score.get(), screen->Score.get());
  EXPECT_TRUE(screen->gameover->Running());
  // The game-over screen is a child of the play screen, so it has to run while its parent stands
  // still.
  EXPECT_EQ(screen->gameover->Parent().get(), static_cast<RBGL::RBGLView*>(screen.get()));
  EXPECT_FALSE(screen->Running());
  EXPECT_FALSE(screen->Cursor());
  // Neither a pause nor its end starts the game again.
  screen->SetPaused(true);
  // In a game still going on, this call would start the screen again, as the state table shows.
  screen->SetPaused(false);
  EXPECT_FALSE(screen->Running());
}

}  // namespace
