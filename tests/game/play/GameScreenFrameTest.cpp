// The play screen's frame rules: spawning within the limits, the bug list,
// the automatic weapon switch, the boss bar, the level-complete test, the
// end of a level, and the questions about edited scripts.

#include "PlayFixture.h"

#include "game/combat/Level.h"
#include "game/content/EndText.h"
#include "game/content/StartText.h"
#include "game/enemies/BugFactory.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/Scores.h"

namespace {

using PlayTest::PlayFixture;

// A spawner that releases one bug of the kind on every frame.
std::string EveryFrame(const std::string& element, const std::string& kind, int count) {
  return "<" + element + " name=\"" + kind + "\" count=\"" + std::to_string(count) +
         "\" periodFrom=\"0\" periodTo=\"0\" startTime=\"0\"/>";
}

std::string Boss(const std::string& spawns, const std::string& health = "10") {
  return "<boss><name>Queen</name><health>" + health +
         R"(</health><position x="400" y="100"/><sequence name="appear"><frame file="bugs/a.png"/></sequence>)" + spawns +
         "</boss>";
}

class Frames : public PlayFixture {
 protected:
  void Levels(const std::string& records) {
    WriteScript("levels", records);
    Veltane::Levels::LoadList();
  }
  int64_t Harmless() {
    int64_t n = 0;
    for (const auto& bug : screen->bugs)
      if (!bug->CanAttack()) ++n;
    return n;
  }
  int64_t LevelCount() { return screen->level->factories.front()->Count(); }
  int64_t BossCount() { return screen->level->boss->factories.front()->Count(); }
};

TEST_F(Frames, SpawningLimitsTable) {
  struct Case {
    const char* levelKind;
    const char* bossKind;
    int harmful;   // listed before the frame
    int harmless;  // listed before the frame
    int listedAfter;
    int harmlessAfter;
    int levelCountAfter;  // of 5
    int bossCountAfter;   // of 5
  } cases[] = {
      {"ant", "wasp", 39, 0, 41, 0, 4, 4},   // both asked, both kept
      {"ant", "wasp", 40, 0, 40, 0, 5, 5},   // neither asked
      {"moth", "wasp", 0, 10, 11, 10, 4, 4}, // harmless discarded, still counted
      {"moth", "moth", 0, 9, 11, 11, 4, 4},  // both kept from nine
  };
  for (const Case& c : cases) {
    Levels(PlayTest::Level(EveryFrame("bug", c.levelKind, 5) + Boss(EveryFrame("spawnbugs", c.bossKind, 5))));
    NewGame();
    for (int i = 0; i < c.harmful; ++i) AddBug("ant");
    for (int i = 0; i < c.harmless; ++i) AddBug("moth");
    Step();
    EXPECT_EQ(static_cast<int>(screen->bugs.size()), c.listedAfter) << c.levelKind << c.harmful << c.harmless;
    EXPECT_EQ(Harmless(), c.harmlessAfter) << c.levelKind << c.harmful << c.harmless;
    EXPECT_EQ(LevelCount(), c.levelCountAfter) << c.levelKind << c.harmful << c.harmless;
    EXPECT_EQ(BossCount(), c.bossCountAfter) << c.levelKind << c.harmful << c.harmless;
  }
}

TEST_F(Frames, AtFortyOneNeitherSpawnerIsAskedNextFrame) {
  Levels(PlayTest::Level(EveryFrame("bug", "ant", 5) + Boss(EveryFrame("spawnbugs", "wasp", 5))));
  NewGame();
  for (int i = 0; i < 39; ++i) AddBug("ant");
  Step();
  ASSERT_EQ(screen->bugs.size(), 41u);
  Step();
  EXPECT_EQ(LevelCount(), 4);
  EXPECT_EQ(BossCount(), 4);
}

TEST_F(Frames, ClosedBugsLeaveTheListBeforeTheCount) {
  Levels(PlayTest::Level(EveryFrame("bug", "ant", 5)));
  NewGame();
  for (int i = 0; i < 40; ++i) AddBug("ant");
  screen->bugs[3]->Close();
  Step();
  EXPECT_EQ(screen->bugs.size(), 40u);  // one gone, one spawned
  EXPECT_EQ(LevelCount(), 4);
}

TEST_F(Frames, ADeadBossIsNotAskedForBugs) {
  Levels(PlayTest::Level(EveryFrame("bug", "ant", 5) + Boss(EveryFrame("spawnbugs", "wasp", 5))));
  NewGame();
  screen->level->boss->Dead = true;
  Steps(2);
  EXPECT_EQ(BossCount(), 5);
  EXPECT_EQ(LevelCount(), 3);
}

TEST_F(Frames, NothingSpawnsWhileTheStartTextRuns) {
  Levels(PlayTest::Level("<start-text>Get ready</start-text>" + EveryFrame("bug", "ant", 5)));
  NewGame();
  ASSERT_TRUE(screen->level->startText->Started());
  TouchScript("bugs", PlayTest::Kind("ant", true) + PlayTest::Kind("moth", false) + PlayTest::Kind("wasp", true));
  answers = {false};
  Steps(10);
  EXPECT_EQ(LevelCount(), 5);
  EXPECT_TRUE(questions.empty());
  while (!screen->level->startText->Finished()) Step(0.25);
  Step();
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(LevelCount(), 4);
}

TEST_F(Frames, AutomaticSwitchWalksTowardsTheStartOnly) {
  NewGame();
  auto spray = Veltane::Weapons::LoadWeapon("spray");
  auto zapper = Veltane::Weapons::LoadWeapon("zapper");
  auto give = [&](const char* name, double ammo) {
    auto p = fw::New<Veltane::Powerup>();
    p->weapon = name;
    p->ammo = ammo;
    screen->GotPowerup(p);
  };
  // Zapper held and spent; spray before it not owned: net, two places
  // before, is taken.
  give("zapper", 0);
  ASSERT_EQ(screen->CurrentWeapon().get(), zapper.get());
  Step();
  EXPECT_EQ(screen->CurrentWeapon()->Name, "net");

  // Spray held and spent with a loaded zapper after it: never the zapper.
  zapper->CurrentAmmo = 3;
  give("spray", 5);
  ASSERT_EQ(screen->CurrentWeapon().get(), spray.get());
  spray->CurrentAmmo = 0;
  Step();
  EXPECT_EQ(screen->CurrentWeapon()->Name, "net");

  // Nothing usable before it: the spent weapon stays held.
  screen->SetWeapon(spray);
  for (const char* name : {"hand slap", "net"}) {
    Owned(name)->MaxAmmo = 5;
    Owned(name)->CurrentAmmo = 0;
  }
  Step();
  EXPECT_EQ(screen->CurrentWeapon().get(), spray.get());
}

TEST_F(Frames, UnlimitedWeaponWithZeroCountIsNotSwitched) {
  NewGame();
  screen->SetWeapon(Owned("net"));
  Owned("net")->CurrentAmmo = 0;
  Step();
  EXPECT_EQ(screen->CurrentWeapon()->Name, "net");
}

TEST_F(Frames, BossBarFadesByTheTimeStepOnceTheBossIsDead) {
  Levels(PlayTest::Level(Boss("") + "<end-text>Well done</end-text>") + PlayTest::Level(""));
  NewGame();
  AddBug("ant");  // keeps the level from being complete
  screen->level->boss->Dead = true;
  Step(0.25);
  EXPECT_DOUBLE_EQ(screen->BossBarOpacity(), 0.75);
  Step(0.5);
  EXPECT_DOUBLE_EQ(screen->BossBarOpacity(), 0.25);
  screen->bugs.front()->Close();
  Step(0.125);  // complete now: the end text starts in this frame
  EXPECT_DOUBLE_EQ(screen->BossBarOpacity(), 0.125);
  ASSERT_TRUE(screen->level->endText->Started());
  Step(0.1);  // the end text runs: no fade
  EXPECT_DOUBLE_EQ(screen->BossBarOpacity(), 0.125);
  while (!screen->level->endText->Finished()) Step(0.5);
  Step(1.0);
  EXPECT_EQ(screen->BossBarOpacity(), 0.0);
  EXPECT_TRUE(screen->roundup->Visible());
}

TEST_F(Frames, LevelCompleteTable) {
  struct Case {
    const char* level;
    const char* onScreen;  // kinds listed
    bool bossDead;
    bool levelEnd;
    bool complete;
    bool travelling = false;  // the bug on screen still comes in from the distance
  } cases[] = {
      {"<bug name=\"moth\" count=\"1\" startTime=\"99\"/>", "moth", false, false, true},
      {"", "ant", false, false, false},
      {"<bug name=\"ant\" count=\"1\" startTime=\"99\"/>", "", false, false, false},
      {"<bug name=\"ant\" count=\"-1\" startTime=\"99\"/>", "", false, false, false},
      {"BOSS", "", false, false, false},
      {"BOSS", "", true, false, true},
      {"", "ant", false, true, true},
      // Out of reach until it arrives, perhaps half a minute away: no wait.
      {"", "ant", false, false, true, true},
      {"<bug name=\"ant\" count=\"1\" startTime=\"99\"/>", "ant", false, false, false, true},
  };
  for (const Case& c : cases) {
    const std::string body = std::string(c.level) == "BOSS" ? Boss("") : c.level;
    Levels(PlayTest::Level(body));
    NewGame();
    if (std::string(c.onScreen) != "") {
      const fw::Ref<Veltane::Bug> bug = AddBug(c.onScreen);
      if (c.travelling) bug->SetTravel(0.5);
    }
    if (c.bossDead) screen->level->boss->Dead = true;
    screen->levelEnd = c.levelEnd;
    EXPECT_EQ(screen->IsLevelComplete(), c.complete) << c.level << " / " << c.onScreen;
  }
}

TEST_F(Frames, ALevelWithoutEndTextIsFollowedInTheFrameItCompletes) {
  Levels(PlayTest::Level("<bug name=\"moth\" count=\"1\" startTime=\"99\"/>") + PlayTest::Level("") +
         PlayTest::Level(Boss("")));
  NewGame();
  Step();
  EXPECT_EQ(screen->Score->Level, 2);
  Step();
  EXPECT_EQ(screen->Score->Level, 3);
  screen->level->boss->Dead = true;
  Step();
  EXPECT_TRUE(screen->roundup->Visible());
  EXPECT_FALSE(screen->Running());
  EXPECT_EQ(screen->Score->Level, 3);
}

TEST_F(Frames, NothingEndsWhileTheRoundupShowsOrTheCreditsRun) {
  Levels(PlayTest::Level(""));
  NewGame();
  screen->LoadLevel();  // the last level was done: credits
  ASSERT_TRUE(screen->credits);
  const auto level = screen->level;
  Steps(3);
  EXPECT_EQ(screen->level, level);
  EXPECT_EQ(screen->Score->Level, 1);
}

// ---------------------------------------------------------------- scripts

TEST_F(Frames, ReloadingTheLevelsScriptRestartsTheLevelFromTheNewScript) {
  NewGame();
  screen->LoadLevel();
  screen->AwardPoints(70);
  AddBug("ant");
  screen->SetPaused(true);
  screen->SetPaused(false);
  // The new level 2 still has bugs to send, so it goes on being played
  // after the reload rather than ending the game at once.
  TouchScript("levels", PlayTest::Level("<music path=\"music/a.wav\"/>") +
                            PlayTest::Level("<music path=\"music/b.wav\"/><bug name=\"wasp\" count=\"4\" startTime=\"99\"/>"));
  Step();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "The levels script file has been modified, do you wish to reload the level?");
  EXPECT_EQ(screen->Score->Level, 2);
  EXPECT_EQ(screen->level->Music, "music/b.wav");
  EXPECT_EQ(screen->level->HarmfulBugsRemaining(), 4);
  EXPECT_TRUE(screen->bugs.empty());
  EXPECT_EQ(screen->Score->Points, 70);
  EXPECT_FALSE(screen->Paused());
  EXPECT_FALSE(screen->credits);
  Step();
  EXPECT_EQ(questions.size(), 1u);  // asked once per change
  EXPECT_EQ(highScoresCancelled, 0);
}

TEST_F(Frames, AReloadedLastLevelWithNothingLeftEndsTheGameWithoutWaitingOnAnyone) {
  // The re-read script's level 2 is its last and sends no bugs: the frame
  // that reloads it also finds it complete and ends the game, with points
  // enough for the high-score table.
  Veltane::Scores::Clear();
  NewGame();
  screen->LoadLevel();
  screen->AwardPoints(70);
  TouchScript("levels", PlayTest::Level("") + PlayTest::Level("<music path=\"music/b.wav\"/>"));
  Step();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(screen->level->Music, "music/b.wav");
  EXPECT_TRUE(screen->levelEnd);
  EXPECT_TRUE(screen->credits);
  EXPECT_EQ(screen->Score->Level, 2);
  EXPECT_EQ(highScoresCancelled, 1);
  Veltane::Scores::Clear();
}

TEST_F(Frames, IgnoreChangesNothingAndALaterChangeAsksAgain) {
  NewGame();
  const auto level = screen->level;
  answers = {false};
  TouchScript("levels", PlayTest::Level(""));
  Steps(2);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(screen->level, level);
  EXPECT_EQ(Veltane::Levels::Count(), 3);
  const auto written = std::filesystem::last_write_time(root + "/scripts/levels.xml");
  std::filesystem::last_write_time(root + "/scripts/levels.xml", written + std::chrono::seconds(5));
  Step();
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(Frames, AHalfEditedScriptIsReportedAndTheOldCatalogueStays) {
  NewGame();
  const auto level = screen->level;
  TouchScript("levels", "<level><backdrop>");
  Step();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Couldn't parse scripts/levels.xml file");
  EXPECT_EQ(screen->level, level);
  EXPECT_EQ(Veltane::Levels::Count(), 3);
}

TEST_F(Frames, AllThreeScriptsChangedAskThreeQuestionsLevelsFirst) {
  NewGame();
  TouchScript("levels", PlayTest::Level("<music path=\"music/a.wav\"/>"));
  TouchScript("bugs", PlayTest::Kind("ant", true, "<damage>12</damage>") + PlayTest::Kind("moth", false) +
                          PlayTest::Kind("wasp", true));
  TouchScript("weapons", PlayTest::Weapon("hand slap", 0) + PlayTest::Weapon("net", 0) +
                             PlayTest::Weapon("spray", 20) + PlayTest::Weapon("zapper", 5));
  const auto oldSlap = Owned("hand slap");
  Step();
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_NE(questions[0].find("levels"), std::string::npos);
  EXPECT_NE(questions[1].find("bugs"), std::string::npos);
  EXPECT_EQ(questions[2], "The weapons script file has been modified, do you wish to re-load the current weapon?");
  EXPECT_EQ(screen->Score->Level, 1);
  // The bugs and weapons scripts were read again too.
  EXPECT_EQ(Veltane::Bugs::LoadBug("ant")->Damage, 12.0);
  EXPECT_EQ(Veltane::Weapons::LoadWeapon("spray")->MaxAmmo, 20.0);
  // The rebuilt hand slap is the one held, moved and shown.
  EXPECT_NE(Owned("hand slap").get(), oldSlap.get());
  EXPECT_EQ(screen->CurrentWeapon().get(), Owned("hand slap").get());
  EXPECT_EQ(screen->Cursor().get(), Owned("hand slap").get());
  EXPECT_FALSE(Owned("spray"));
}

TEST_F(Frames, NoViewStepsWhileTheQuestionIsOpenNorCountsItsTime) {
  NewGame();
  questionSeconds = 30;
  answers = {false};
  TouchScript("levels", PlayTest::Level(""));
  now += 1.0e6 / 60;
  screen->Update(-1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_FALSE(runningDuringQuestion);
  EXPECT_TRUE(screen->Running());
  const double before = screen->RunTime;
  now += 1.0e6 / 60;
  screen->Update(-1);
  EXPECT_NEAR(screen->RunTime - before, 1.0 / 60, 1e-6);
}

}  // namespace
