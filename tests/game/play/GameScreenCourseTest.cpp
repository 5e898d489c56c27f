// The play screen's set-up and the course of a game through its levels.

#include "PlayFixture.h"

#include "game/combat/Level.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/Scores.h"
#include "game/screens/VeltaneScreen.h"
#include "game/screens/wndNewHighScore.h"

#include "framework/system/Application.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/TextField.h"
#include "framework/system/Timer.h"

#include <functional>

namespace {

using PlayTest::PlayFixture;

class GameCourse : public PlayFixture {
 protected:
  // Plays a new game past its last level with a score worth keeping. The
  // new-high-score window is modal: answer runs once while it is up, from a
  // timer of the window's own event loop. The game is returned ended.
  fw::Ref<Veltane::GameScreen> EndWithAHighScore(
      const std::function<void(const fw::Ref<Veltane::GameScreen>&, const fw::Ref<Veltane::wndNewHighScore>&)>&
          answer) {
    Veltane::Scores::Clear();
    cancelHighScores = false;
    auto game = NewGame();
    game->LoadLevel();
    game->LoadLevel();
    game->AwardPoints(900);
    fw::Timer timer;
    timer.SetPeriod(20);
    timer.Action = [&] {
      const auto window = Veltane::NewHighScore::Current();
      if (!window || !window->Visible()) {
        timer.SetRunMode(fw::Timer::RunModes::Single);
        return;
      }
      answer(game, window);
    };
    timer.SetRunMode(fw::Timer::RunModes::Single);
    game->LoadLevel();
    return game;
  }
};

TEST_F(GameCourse, SetUpGivesTheStartingArsenalHealthScoresAndHiddenOverlays) {
  auto game = NewGame(false);
  const auto& weapons = game->Weapons();
  ASSERT_EQ(weapons.Count(), 4);
  EXPECT_TRUE(Owned("hand slap"));
  EXPECT_TRUE(Owned("net"));
  EXPECT_FALSE(Owned("spray"));
  EXPECT_FALSE(Owned("zapper"));
  EXPECT_EQ(game->CurrentWeapon(), Owned("hand slap"));
  EXPECT_EQ(game->Cursor().get(), Owned("hand slap").get());
  ASSERT_TRUE(game->WeaponIcon());
  EXPECT_TRUE(game->WeaponIcon()->IsPlaying());
  EXPECT_EQ(game->health, 100.0);
  EXPECT_EQ(game->Score->Points, 0);
  EXPECT_EQ(game->Score->Level, 0);
  EXPECT_EQ(game->CurrentWorldScore()->Points, 0);
  EXPECT_TRUE(game->bugs.empty());
  ASSERT_TRUE(game->Pause);
  ASSERT_TRUE(game->roundup);
  EXPECT_FALSE(game->Pause->Visible());
  EXPECT_FALSE(game->roundup->Visible());
  EXPECT_FALSE(game->Pause->Running());
  EXPECT_FALSE(game->roundup->Running());
  EXPECT_EQ(game->Pause->Parent().get(), static_cast<RBGL::RBGLView*>(game.get()));
  EXPECT_FALSE(game->Paused());
  EXPECT_FALSE(game->Invincible);
  EXPECT_FALSE(game->levelEnd);
  EXPECT_EQ(game->BossBarOpacity(), 1.0);
  EXPECT_TRUE(game->arm);
}

TEST_F(GameCourse, MissingStartingWeaponFailsTheSetUp) {
  WriteScript("weapons", PlayTest::Weapon("hand slap", 0) + PlayTest::Weapon("spray", 10));
  Veltane::Weapons::LoadList();
  try {
    (void)Veltane::Screens::LoadScreen("game");
    FAIL() << "no error";
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Weapons);
    EXPECT_EQ(e.Message, "\"net\" not found in scripts/weapons.xml file");
  }
}

TEST_F(GameCourse, ASecondGameSharesTheWeaponsButStartsThemAfresh) {
  auto first = NewGame(false);
  fw::Ref<Veltane::Weapon> net = Owned("net");
  // The first game picked up the spray and left it nearly spent, mid-swing.
  fw::Ref<Veltane::Weapon> spray = Veltane::Weapons::LoadWeapon("spray");
  spray->CurrentAmmo = 3;
  spray->Event_Click();
  ASSERT_EQ(spray->CurrentState(), Veltane::Weapon::State::Firing);
  auto second = NewGame(false);
  EXPECT_EQ(Owned("net").get(), net.get());
  EXPECT_NE(first->Score.get(), second->Score.get());
  // Not owned in the new game, but full and idle should it be picked up.
  EXPECT_FALSE(Owned("spray"));
  EXPECT_EQ(spray->CurrentAmmo, 10.0);
  EXPECT_EQ(spray->CurrentState(), Veltane::Weapon::State::Idle);
}

TEST_F(GameCourse, ShowSetsTheArmZoneAndStartsLevelOne) {
  auto game = NewGame();
  EXPECT_EQ(game->ArmLeft, 300);
  EXPECT_EQ(game->ArmTop, 470);
  EXPECT_EQ(game->ArmWidth, 500);
  EXPECT_EQ(game->ArmHeight, 30);
  EXPECT_EQ(game->Score->Level, 1);
  ASSERT_TRUE(game->level);
  EXPECT_EQ(game->level->Music, "music/one.wav");
  EXPECT_EQ(game->levelStart, game->RunTime);
  EXPECT_FALSE(game->levelEnd);
  EXPECT_TRUE(game->Running());
}

TEST_F(GameCourse, LevelsFollowInOrderThenTheCreditsAndWrapAfterTheLast) {
  auto game = NewGame();
  const fw::Ref<Veltane::Weapon> held = game->CurrentWeapon();
  game->health = 55;
  game->LoadLevel();
  EXPECT_EQ(game->Score->Level, 2);
  EXPECT_EQ(game->level->Music, "music/two.wav");
  game->LoadLevel();
  EXPECT_EQ(game->Score->Level, 3);
  EXPECT_FALSE(game->credits);

  // After the last level: the credits with the game's score, no level.
  const fw::Ref<Veltane::Level> last = game->level;
  game->LoadLevel();
  EXPECT_TRUE(game->levelEnd);
  EXPECT_EQ(game->Score->Level, 3);
  ASSERT_TRUE(game->credits);
  EXPECT_EQ(game->credits->score.get(), game->Score.get());
  EXPECT_TRUE(game->credits->Running());
  EXPECT_EQ(game->credits->Parent().get(), static_cast<RBGL::RBGLView*>(game.get()));
  EXPECT_EQ(game->level, last);
  EXPECT_TRUE(game->IsLevelComplete());

  // A further load (the cheat) starts level 1 again; the ended game's
  // score stays as it was.
  game->LoadLevel();
  EXPECT_FALSE(game->levelEnd);
  EXPECT_EQ(game->level->Music, "music/one.wav");
  EXPECT_EQ(game->Score->Level, 3);

  EXPECT_EQ(game->health, 55);
  EXPECT_EQ(game->CurrentWeapon(), held);
}

TEST_F(GameCourse, EachStartCopiesTheFullPowerupTable) {
  auto game = NewGame();
  ASSERT_EQ(game->PowerupTable().Count(), 2);
  EXPECT_EQ(game->PowerupTable().Key(0), "ammo");
  EXPECT_DOUBLE_EQ(game->PowerupTable().ValueAt(0).probability, 0.5);
  EXPECT_EQ(game->PowerupTable().ValueAt(0).max, 2);
  EXPECT_DOUBLE_EQ(game->PowerupTable().ValueAt(1).probability, 0.05);
  EXPECT_EQ(game->PowerupTable().ValueAt(1).max, 1);

  auto bug = AddBug("ant");
  draws = {0.0, 0.0};  // shuffle, then the draw of the first entry tried
  game->SpawnPowerup(bug);
  int64_t left = game->PowerupTable().ValueAt(0).max + game->PowerupTable().ValueAt(1).max;
  EXPECT_EQ(left, 2);
  EXPECT_EQ(game->level->Powerups.ValueAt(0).max, 2);

  game->Score->Level -= 1;
  game->LoadLevel();
  EXPECT_EQ(game->Score->Level, 1);
  EXPECT_EQ(game->PowerupTable().ValueAt(0).max, 2);
  EXPECT_EQ(game->PowerupTable().ValueAt(1).max, 1);

  game->LoadLevel();
  EXPECT_EQ(game->PowerupTable().Count(), 0);
}

TEST_F(GameCourse, LoadingALevelClearsTheBugsAndTheBoss) {
  WriteScript("levels", PlayTest::Level(R"(<boss><name>Queen</name><health>10</health><position x="400" y="100"/>
      <sequence name="appear"><frame file="bugs/a.png"/></sequence></boss>)") +
                            PlayTest::Level("<bug name=\"ant\" count=\"1\"/>"));
  Veltane::Levels::LoadList();
  auto game = NewGame();
  ASSERT_TRUE(game->level->boss);
  const auto boss = game->level->boss;
  EXPECT_EQ(boss->View().get(), static_cast<RBGLSprites::RBGLSpriteView*>(game.get()));
  auto bug = AddBug("ant");
  boss->Dead = true;
  Step();
  EXPECT_LT(game->BossBarOpacity(), 1.0);
  EXPECT_TRUE(game->bossBarFade);
  game->ShowRoundup(false);
  game->LoadLevel();
  EXPECT_TRUE(game->bugs.empty());
  EXPECT_FALSE(bug->View());
  EXPECT_FALSE(boss->View());
  EXPECT_EQ(game->BossBarOpacity(), 1.0);
  EXPECT_FALSE(game->bossBarFade);
}

TEST_F(GameCourse, TheLastBossKilledLeavesItsPanelHiddenUnderTheCredits) {
  WriteScript("levels", PlayTest::Level(R"(<boss><name>Queen</name><health>10</health><position x="400" y="100"/>
      <sequence name="appear"><frame file="bugs/a.png"/></sequence></boss>)"));
  Veltane::Levels::LoadList();
  auto game = NewGame();
  ASSERT_TRUE(game->level->boss);
  // Killed, and the round-up came before the panel had faded out.
  game->level->boss->Dead = true;
  Step();
  ASSERT_GT(game->BossBarOpacity(), 0.0);
  game->ShowRoundup(false);
  game->LoadLevel();
  ASSERT_TRUE(game->credits);
  EXPECT_EQ(game->BossBarOpacity(), 0.0);
}

TEST_F(GameCourse, AHighScoreIsOfferedBeforeTheCreditsWhileEveryViewHolds) {
  const double pausedSeconds = 20;
  bool sawCredits = true, sawRunning = true;
  int answered = 0;
  auto game = EndWithAHighScore([&](const auto& game, const auto& window) {
    ++answered;
    sawCredits = static_cast<bool>(game->credits);
    sawRunning = game->Running();
    now += pausedSeconds * 1.0e6;
    window->txtName()->SetText("Ann");
    window->btnAddMe()->Push();
  });
  EXPECT_EQ(answered, 1);
  EXPECT_FALSE(sawCredits);
  EXPECT_FALSE(sawRunning);
  EXPECT_TRUE(game->credits);
  EXPECT_EQ(game->Score->Name, "Ann");
  EXPECT_TRUE(Veltane::Scores::Holds(*game->Score));
  // The time the window was open is not part of the next frame.
  EXPECT_TRUE(game->Running());
  const double before = game->RunTime;
  now += 1.0e6 / 60;
  game->Update(-1);
  EXPECT_NEAR(game->RunTime - before, 1.0 / 60, 1e-6);
  Veltane::Scores::Clear();
}

TEST_F(GameCourse, AnEndedGameIsNotPaused) {
  bool overWhileAsked = false;
  // The window takes the focus from the game: the play screen loses it too.
  auto game = EndWithAHighScore([&](const auto& game, const auto& window) {
    overWhileAsked = game->IsGameOver();
    game->FireEvent("lostfocus");
    game->SetPaused(true);
    window->btnCancel()->Push();
  });
  EXPECT_TRUE(overWhileAsked);
  ASSERT_TRUE(game->credits);
  EXPECT_FALSE(game->Paused());
  EXPECT_FALSE(game->Pause->Visible());
  EXPECT_TRUE(game->Running());
  EXPECT_TRUE(game->credits->Running());
  // Nor by Esc while the credits roll.
  game->Event_GameKey("esc");
  Step();
  EXPECT_FALSE(game->Pause->Visible());
  EXPECT_TRUE(game->Running());
  Veltane::Scores::Clear();
}

TEST_F(GameCourse, AScoreOfNothingGoesStraightToTheCredits) {
  auto game = NewGame();
  game->LoadLevel();
  game->LoadLevel();
  game->LoadLevel();
  EXPECT_TRUE(game->credits);
  EXPECT_FALSE(Veltane::NewHighScore::IsOpen());
  EXPECT_EQ(highScoresCancelled, 0);
}

}  // namespace

namespace {

// Content that the catalogues take but a level refuses when it is built
// (a sequence of more than 10000 frames, a backdrop that is no picture)
// ends the game with the content message that names the file and what is
// wrong, and the menu follows; the high scores stay as they were. Neither
// the show that builds level 1 nor the load of a later level lets the
// error through to the crash report.
TEST_F(GameCourse, ALevelRefusedWhileItIsBuiltShowsTheContentMessageAndTheMenu) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    int loads;                  // further levels loaded after the show
    std::vector<std::string> said;  // parts of the message
  };
  const Case cases[] = {
      {"level 1's bug has a sequence of 20000 frames",
       [this] {
         WriteScript("bugs", PlayTest::Kind("ant", true,
                                              R"(<sequence name="long"><frame file="bugs/a.png" repeat="20000"/></sequence>)") +
                                   PlayTest::Kind("moth", false) + PlayTest::Kind("wasp", true));
         Veltane::Bugs::LoadList();
       },
       0,
       {"Level 1 of scripts/levels.xml", "more than 10000 frames", "bugs/a.png repeats 20000 times"}},
      {"level 2's backdrop is no picture",
       [this] {
         WriteScript("levels", PlayTest::Level("<bug name=\"ant\" count=\"3\"/>") +
                                     "<level><backdrop>backdrops/broken.png</backdrop><bug name=\"wasp\" count=\"2\"/></level>");
         WriteFile("backdrops/broken.png", "this is no picture");
         Veltane::Levels::private_Reset();
         Veltane::Levels::LoadList();
       },
       1,
       {"Level 2 of scripts/levels.xml", "backdrops/broken.png"}},
      {"level 1's boss has a sequence of 20000 frames",
       [this] {
         WriteScript("levels", PlayTest::Level("<bug name=\"ant\" count=\"3\"/><boss><name>Queen</name><health>5</health>"
                                               "<sequence name=\"appear\"><frame file=\"bugs/a.png\" repeat=\"20000\"/>"
                                               "</sequence></boss>"));
         Veltane::Levels::private_Reset();
         Veltane::Levels::LoadList();
       },
       0,
       {"Level 1 of scripts/levels.xml", "Sequence \"appear\" has more than 10000 frames"}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    // The menu the game goes back to.
    WriteScript("screens", std::string("<screen><name>game</name>") + PlayTest::kHud +
                               "</screen><screen><name>menu</name></screen><screen><name>pause</name></screen>"
                               "<screen><name>roundup</name></screen><screen><name>game over</name></screen>"
                               "<screen><name>credits</name></screen>");
    Veltane::Screens::LoadList();
    Veltane::Scores::Clear();
    auto kept = fw::New<Veltane::Score>();
    kept->Name = "Ann";
    kept->Points = 700;
    ASSERT_TRUE(Veltane::Scores::Add(kept));
    const std::string scores = CorePreferences::GetPrefsStrValue("SavedScores");
    c.damage();
    messages.clear();
    fw::Ref<Veltane::GameScreen> game;
    ASSERT_NO_THROW({
      game = NewGame();
      for (int i = 0; i < c.loads; ++i) game->LoadLevel();
    });
    EXPECT_FALSE(game->level) << "no level is played";
    EXPECT_FALSE(game->Running());
    EXPECT_TRUE(messages.empty()) << "the message waits until the show or frame is over";
    ASSERT_TRUE(fw::Application::RunUntil([&] { return !messages.empty() && !surface->ShowsPlay(); }, 10000));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("This level can't start: the game's content is damaged.", 0), 0u) << messages[0];
    for (const std::string& part : c.said) EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
    EXPECT_EQ(surface->Page().Cast<Veltane::VeltaneScreen>()->Name(), "menu");
    EXPECT_EQ(CorePreferences::GetPrefsStrValue("SavedScores"), scores);
    EXPECT_TRUE(Veltane::Scores::Holds(*kept));
  }
}

}  // namespace
