// The level catalogue and level records.

#include "../content/ContentFixture.h"

#include "game/combat/Boss.h"
#include "game/content/Error.h"
#include "game/enemies/Bug.h"
#include "game/enemies/BugFactory.h"
#include "game/enemies/Bugs.h"

namespace ContentTest {
namespace {

using Veltane::Error;

// The bugs are loaded first because reading the levels checks each bug name against that
// catalogue. In the counts below "ant" is a harmful bug and "moth" a harmless one.
class LevelsTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    LoadBugs();
    WritePicture("backdrops/one.png", 8, 6);
    WritePicture("boss/a.png", 10, 10);
  }
  void WriteLevels(const std::string& levels) { WriteFile("scripts/levels.xml", "<levels>" + levels + "</levels>"); }
  // The message must match in full, but causeHas need only occur somewhere in the root cause,
  // which holds the detail. An exception of another type is not caught here and fails the test
  // through the test framework.
  static void ExpectLevelsError(const std::function<void()>& f, const std::string& message,
                                const std::string& causeHas = "") {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.ErrorNumber, 0);
      EXPECT_EQ(e.Message, message);
      if (!causeHas.empty()) {
        ASSERT_NE(e.RootCause(), nullptr);
        EXPECT_NE(e.RootCause()->Message.find(causeHas), std::string::npos) << e.RootCause()->Message;
      }
    }
  }
};

// The bug catalogue asks the levels from the program's start, not only after
// the levels were read once: before any load (each test is a process of its
// own) the answer is there and names nothing.
TEST(LevelsAnswerTheBugCatalogue, FromTheStartAndNamingNothingBeforeTheFirstLoad) {
  ASSERT_TRUE(Veltane::Bugs::LevelsMissing.IsImplemented());
  // The callback denies every name, so any bug named by a level would come back as missing; the
  // empty answer means that no level is held yet.
  EXPECT_EQ(Veltane::Bugs::LevelsMissing([](const std::string&) { return false; }), "");
}

TEST_F(LevelsTest, RecordsByIndex) {
  WriteLevels(R"(
    <level><backdrop>backdrops/one.png</backdrop><music path="music/one.mp3"/><music path="music/x.mp3"/>
      <bug name="ant" count="3"/><bug name="moth" count="2"/>
      <powerup name="Shield" probability="0.5" max="3"/><powerup/><powerup name="shield" max="4"/>
      <boss><name>First</name><health>10</health></boss><boss><name>Second</name></boss>
      <start-text>Here they come</start-text><end-text>Done</end-text></level>
    <level/>
    <level><music path="music/three.mp3"/></level>
    <notalevel/>)");
  Veltane::Levels::LoadList();
  // The element that is not a level is passed over. Levels are numbered from 1, so with three of
  // them 0 and 4 are both out of range.
  EXPECT_EQ(Veltane::Levels::Count(), 3);
  for (int64_t bad : {0, 4, -1}) {
    ExpectLevelsError([bad] { (void)Veltane::Levels::LoadLevel(bad); }, "Level index out of range");
  }
  fw::Ref<Veltane::Level> first = Veltane::Levels::LoadLevel(1);
  ASSERT_TRUE(first->Backdrop);
  EXPECT_EQ(first->Backdrop->Width(), 8);
  // Of several music or boss elements the first one counts.
  EXPECT_EQ(first->Music, "music/one.mp3");
  ASSERT_EQ(first->factories.size(), 2u);
  EXPECT_EQ(first->BugsRemaining(), 5);
  EXPECT_EQ(first->HarmfulBugsRemaining(), 3);
  // Names that differ only in case are one entry. The later "shield" replaces the values but not
  // the key's spelling or place: max becomes 4, and the probability falls from 0.5 to the default
  // 0.05, as the later element gives none. The element without a name keeps an entry of its own
  // under the empty key.
  ASSERT_EQ(first->Powerups.Count(), 2);
  EXPECT_EQ(first->Powerups.Key(0), "Shield");
  EXPECT_DOUBLE_EQ(first->Powerups.ValueAt(0).probability, 0.05);
  EXPECT_EQ(first->Powerups.ValueAt(0).max, 4);
  EXPECT_EQ(first->Powerups.Key(1), "");
  EXPECT_DOUBLE_EQ(first->Powerups.ValueAt(1).probability, 0.05);
  EXPECT_EQ(first->Powerups.ValueAt(1).max, 1);
  ASSERT_TRUE(first->boss);
  EXPECT_EQ(first->boss->Name, "First");
  EXPECT_EQ(first->startText->Text, "Here they come");
  EXPECT_EQ(first->endText->Text, "Done");
  EXPECT_FALSE(first->startText->Started());

  fw::Ref<Veltane::Level> empty = Veltane::Levels::LoadLevel(2);
  EXPECT_FALSE(empty->Backdrop);
  EXPECT_TRUE(empty->factories.empty());
  EXPECT_FALSE(empty->SpawnBug(100.0));
  EXPECT_EQ(empty->BugsRemaining(), 0);
  EXPECT_EQ(empty->HarmfulBugsRemaining(), 0);
  EXPECT_EQ(empty->Powerups.Count(), 0);
  EXPECT_FALSE(empty->boss);
  EXPECT_EQ(empty->Music, "");
  // A text with nothing in it does not start even when told to, so nothing may wait for it to have
  // started.
  empty->startText->Start();
  empty->endText->Start();
  EXPECT_FALSE(empty->startText->Started());
  EXPECT_FALSE(empty->endText->Started());
  EXPECT_EQ(Veltane::Levels::LoadLevel(3)->Music, "music/three.mp3");

  // Each call builds a fresh record with its own counters.
  fw::Ref<Veltane::Level> again = Veltane::Levels::LoadLevel(1);
  EXPECT_NE(again, first);
  EXPECT_NE(again->boss, first->boss);
  // The factories have no times given, so the loop does not count on a certain moment: it tries up
  // to 50 calls, 10 s apart, until one bug has left the first record.
  for (int i = 0; i < 50 && first->BugsRemaining() == 5; ++i) (void)first->SpawnBug(100.0 + i * 10);
  EXPECT_LT(first->BugsRemaining(), 5);
  EXPECT_EQ(again->BugsRemaining(), 5);
}

TEST_F(LevelsTest, EndlessFactoriesNeverEnterTheHarmfulSum) {
  WriteLevels(R"(<level><bug name="moth" count="3"/><bug name="moth" count="2"/><bug name="ant"/></level>
                 <level><bug name="ant" count="2"/><bug name="moth"/></level>)");
  Veltane::Levels::LoadList();
  fw::Ref<Veltane::Level> level = Veltane::Levels::LoadLevel(1);
  // 3 + 2 - 1 = 4: an endless factory holds -1 as its count. The harmful sum leaves it out, so a
  // sum of 0 does not mean that no harmful bug will come; HasEndlessHarmfulFactory has to be asked
  // as well.
  EXPECT_EQ(level->BugsRemaining(), 4);  // the plain sum, -1 of the endless one included
  EXPECT_EQ(level->HarmfulBugsRemaining(), 0);
  EXPECT_TRUE(level->HasEndlessHarmfulFactory());
  fw::Ref<Veltane::Level> second = Veltane::Levels::LoadLevel(2);
  EXPECT_EQ(second->HarmfulBugsRemaining(), 2);
  // The endless factory here makes moths, which are harmless, so it does not set the flag.
  EXPECT_FALSE(second->HasEndlessHarmfulFactory());
}

TEST_F(LevelsTest, CountsNearTheIntegerLimitAddUpToTheLimit) {
  WriteLevels(R"(<level><bug name="ant" count="9223372036854775807"/><bug name="ant" count="5e18"/>
                        <bug name="moth" count="9223372036854775807"/></level>
                 <level><bug name="ant" count="-9223372036854775808"/><bug name="ant" count="-1"/></level>)");
  Veltane::Levels::LoadList();
  fw::Ref<Veltane::Level> level = Veltane::Levels::LoadLevel(1);
  // The sum stops at the limit instead of wrapping round to a negative number, which would read as
  // a level with no bugs left. The harmful sum reaches the limit with the two ant factories alone,
  // and INT64_MIN with -1 added stays where it is.
  EXPECT_EQ(level->BugsRemaining(), INT64_MAX);
  EXPECT_EQ(level->HarmfulBugsRemaining(), INT64_MAX);
  EXPECT_EQ(Veltane::Levels::LoadLevel(2)->BugsRemaining(), INT64_MIN);
}

TEST_F(LevelsTest, ShuffledSpawningGivesOneBugPerCall) {
  WriteLevels(R"(<level><bug name="ant" count="1" startTime="0" periodFrom="1" periodTo="1"/>
                         <bug name="moth" count="1" startTime="0" periodFrom="1" periodTo="1"/></level>)");
  Veltane::Levels::LoadList();
  fw::Ref<Veltane::Level> level = Veltane::Levels::LoadLevel(1);
  // Both factories set their first spawn time (1 s) on their first call.
  EXPECT_FALSE(level->SpawnBug(0.0));
  // The shuffle draws: 0.0 swaps the two, 0.9 keeps them.
  draws = {0.0};
  // Both factories are due at 1 s, yet a call hands out one bug. The other factory stays due and
  // delivers on the second call at the same time.
  fw::Ref<Veltane::Bug> one = level->SpawnBug(1.0);
  ASSERT_TRUE(one);
  draws = {0.9};
  fw::Ref<Veltane::Bug> two = level->SpawnBug(1.0);
  ASSERT_TRUE(two);
  EXPECT_NE(one->name, two->name);
  // Each factory had a count of 1, so both are spent and no later time brings another bug.
  EXPECT_FALSE(level->SpawnBug(5.0));
  EXPECT_EQ(level->BugsRemaining(), 0);
}

TEST_F(LevelsTest, ChangesAreReportedOnce) {
  WriteLevels("<level/>");
  Touch("scripts/levels.xml", 100);
  Veltane::Levels::LoadList();
  EXPECT_FALSE(Veltane::Levels::HasChanged());
  Touch("scripts/levels.xml", 200);
  // The first true answer uses the change up, so a caller that gets it must act on it then.
  EXPECT_TRUE(Veltane::Levels::HasChanged());
  EXPECT_FALSE(Veltane::Levels::HasChanged());
  std::filesystem::remove(Full("scripts/levels.xml"));
  // A script that has gone counts as no change.
  EXPECT_FALSE(Veltane::Levels::HasChanged());
}

TEST_F(LevelsTest, LevelsAndTheScriptAreBounded) {
  std::string levels;
  // Exactly 1000 levels are still accepted; the next one is refused.
  for (int i = 0; i < 1000; ++i) levels += "<level/>";
  WriteLevels(levels);
  Veltane::Levels::LoadList();
  EXPECT_EQ(Veltane::Levels::Count(), 1000);
  WriteLevels(levels + "<level/>");
  ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file",
                    "More than 1000 levels in scripts/levels.xml file");
  // A script of 5 MB is none of ours, whatever it holds.
  WriteLevels("<level/>" + std::string(5u * 1024u * 1024u, ' '));
  // The script is one valid level followed by blanks, so only its size can be the reason: 5 * 1024
  // * 1024 is 5242880 bytes, above the limit of 4194304.
  ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file",
                    "larger than 4194304 bytes");
  // Neither refused script touched the list read before them.
  EXPECT_EQ(Veltane::Levels::Count(), 1000);
}

TEST_F(LevelsTest, ABrokenScriptReadAgainLeavesTheCatalogueWhole) {
  WriteLevels(R"(<level><music path="a"/></level><level/><level><music path="c"/></level>)");
  Veltane::Levels::LoadList();
  // The first is cut off in the middle; the second is well-formed but holds no level, which is
  // refused just the same.
  for (const std::string& broken : {std::string("<levels><level>"), std::string("<levels/>")}) {
    WriteFile("scripts/levels.xml", broken);
    ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file");
    EXPECT_EQ(Veltane::Levels::Count(), 3);
    EXPECT_EQ(Veltane::Levels::LoadLevel(3)->Music, "c");
  }
  // A broken script is not offered again as a change.
  EXPECT_FALSE(Veltane::Levels::HasChanged());
}

TEST_F(LevelsTest, UnknownBugsAndPowerupsAndBadBossNamesAreRefusedWhenTheScriptsLoad) {
  WriteLevels(R"(<level/><level><bug name="Ant"/><bug name="beetle"/></level>)");
  // The error names the bug and, in the next check, its level, counted from 1. "Ant" differs from
  // the known "ant" only in case.
  ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file", "beetle");
  ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file", "Level 2");
  // The bugs that a boss spawns are checked like those of the level itself.
  WriteLevels(R"(<level><boss><spawnbugs name="wasp"/></boss></level>)");
  ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file", "wasp");

  // A bar, a comma or a colon makes a boss name invalid, and the error quotes the whole name with
  // its level.
  for (const char* name : {"Queen|Mother", "Queen, Mother", "Queen: Mother"}) {
    WriteLevels(std::string("<level/><level><boss><name>") + name + "</name></boss></level>");
    ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file",
                      std::string("Invalid boss name \"") + name + "\" in Level 2 of scripts/levels.xml file");
  }

  // Read before the power-ups, as the game does: the power-up catalogue
  // checks the levels once it is in.
  WriteLevels(R"(<level><powerup name="Shield"/><powerup name="laser"/></level>)");
  // This load succeeds in spite of "laser", because there is no power-up catalogue yet to check
  // the name against.
  Veltane::Levels::LoadList();
  WriteFile("scripts/powerups.xml", "<powerups><powerup><name>shield</name></powerup></powerups>");
  try {
    // The load reports the unknown name, yet the power-ups stay in: that is why the same levels
    // script, accepted a moment ago, is refused at the end.
    Veltane::Powerups::LoadList();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.ErrorNumber, 0);
    EXPECT_NE(e.Message.find("Level 1"), std::string::npos);
    EXPECT_NE(e.Message.find("laser"), std::string::npos);
  }
  // Read after them: refused at once.
  ExpectLevelsError([] { Veltane::Levels::LoadList(); }, "Couldn't parse scripts/levels.xml file", "laser");
}

}  // namespace
}  // namespace ContentTest
