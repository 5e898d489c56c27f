/*
 * Checks the catalogue of bugs read from scripts/bugs.xml: how records are filed and parsed, how
 * requests turn them into bugs, and how failures and re-reads behave. LoadList takes in the
 * records, and LoadBug builds a kind at its first request; that first bug is the template from
 * which later requests are cloned. A re-read is accepted whole or refused whole, and after a
 * refusal the previous kinds stay in use. HasChanged goes by the file's date, so the tests move
 * that date by hand.
 */
#include "EnemiesFixture.h"

#include "game/combat/Levels.h"
#include "game/content/Error.h"
#include "game/content/SoundBank.h"

#include "framework/base/System.h"

#include <filesystem>
#include <thread>

namespace EnemiesTest {
namespace {

using Veltane::Bug;
using Veltane::Bugs::GetList;
using Veltane::Bugs::HasChanged;
using Veltane::Bugs::LoadBug;
using Veltane::Bugs::LoadList;

class BugsCatalogueTest : public EnemiesFixture {
 protected:
  // The Veltane::Error that the call raises; fails the test without one.
  template <class F>
  Veltane::Error ErrorOf(F&& call) {
    try {
      call();
    } catch (const Veltane::Error& e) {
      // Returned by value, so callers can look at the error and its cause after the handler has
      // ended. Exceptions of other types are not caught here and fail the test by themselves.
      return e;
    }
    ADD_FAILURE() << "no Veltane::Error";
    return Veltane::Error(Veltane::Error::ErrorType::Levels, nullptr, "");
  }
};

TEST_F(BugsCatalogueTest, RecordsAreFiledByNameAndTheLaterOfTwoWins) {
  LoadScript("<bug><name>ant</name><health>1</health></bug>"
             "<bug><name>Beetle</name></bug>"
             "<bug><name>ANT</name><health>9</health></bug>"
             "<bug><health>4</health></bug>");
  // Names are matched without regard to case. The third record replaces the contents of the first,
  // health 9 instead of 1, while the first one's spelling and place in the list are kept.
  EXPECT_EQ(GetList(), (std::vector<std::string>{"ant", "Beetle", ""}));
  EXPECT_EQ(LoadBug("Ant")->health, 9.0);
  EXPECT_EQ(LoadBug("beetle")->name, "Beetle");
  EXPECT_EQ(LoadBug("")->health, 4.0);
}

TEST_F(BugsCatalogueTest, RecordFieldsReadWithTheirDefaults) {
  // Values that cannot be read fall back to a default: "many" gives health 0 and an unknown
  // pattern gives Fly. A speed without a type changes neither speed, so 9 leaves both at 1. Points
  // are cut to whole numbers, 2.9 to 2.
  struct Case {
    const char* extra;
    double health;
    bool poisonous;
    Bug::AttackPattern attack;
    double from, to, damage, walk, fly;
    int64_t kill, capture;
  } cases[] = {
      {"", 0.0, false, Bug::AttackPattern::Fly, 1, 1, 1, 1, 1, 1, 1},
      {"<health/>", 0.0, false, Bug::AttackPattern::Fly, 1, 1, 1, 1, 1, 1, 1},
      {"<health>12.5</health><poisonous>yes</poisonous>", 12.5, true, Bug::AttackPattern::Fly, 1, 1, 1, 1, 1, 1, 1},
      {"<health>many</health><poisonous>no</poisonous>", 0.0, false, Bug::AttackPattern::Fly, 1, 1, 1, 1, 1, 1, 1},
      {"<poisonous>0</poisonous><attack-pattern>Crawl</attack-pattern>", 0, false, Bug::AttackPattern::Crawl, 1, 1, 1,
       1, 1, 1, 1},
      {"<attack-pattern>thread</attack-pattern><attack-period from='2' to='4'/><damage>7.5</damage>", 0, false,
       Bug::AttackPattern::Thread, 2, 4, 7.5, 1, 1, 1, 1},
      {"<attack-pattern>HOVER</attack-pattern><speed type='walking'>2</speed><speed type='flying'>3</speed>", 0,
       false, Bug::AttackPattern::Hover, 1, 1, 1, 2, 3, 1, 1},
      {"<attack-pattern></attack-pattern><speed>9</speed><points kill='5'/>", 0, false, Bug::AttackPattern::Fly, 1, 1,
       1, 1, 1, 5, 1},
      {"<attack-pattern>walk</attack-pattern><points kill='2.9' capture='4'/>", 0, false, Bug::AttackPattern::Fly, 1,
       1, 1, 1, 1, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    // Loading anew drops the x built in the previous round, so LoadBug reads this row's record
    // instead of cloning the older template.
    LoadScript(std::string("<bug><name>x</name>") + c.extra + "</bug>");
    const fw::Ref<Bug> bug = LoadBug("x");
    EXPECT_EQ(bug->health, c.health);
    EXPECT_EQ(bug->poisonous, c.poisonous);
    EXPECT_EQ(bug->attack, c.attack);
    EXPECT_EQ(bug->attackPeriodFrom, c.from);
    EXPECT_EQ(bug->AttackPeriodTo, c.to);
    EXPECT_EQ(bug->Damage, c.damage);
    EXPECT_EQ(bug->walkSpeed, c.walk);
    EXPECT_EQ(bug->flySpeed, c.fly);
    EXPECT_EQ(bug->killPoints, c.kill);
    EXPECT_EQ(bug->capturePoints, c.capture);
  }
}

TEST_F(BugsCatalogueTest, AnUnknownAttackPatternIsLoggedAndTheRecordStillLoads) {
  std::vector<std::string> logged;
  fw::System::SetDebugLogSink([&logged](std::string_view line) { logged.emplace_back(line); });
  LoadScript("<bug><name>x</name><attack-pattern>walk</attack-pattern><health>2</health></bug>"
             "<bug><name>y</name><attack-pattern>Crawl</attack-pattern></bug>");
  const fw::Ref<Bug> x = LoadBug("x");
  const fw::Ref<Bug> y = LoadBug("y");
  // Removed before the checks and before logged goes out of scope, because the sink holds a
  // reference to that local vector.
  fw::System::SetDebugLogSink({});
  EXPECT_EQ(x->attack, Bug::AttackPattern::Fly);
  EXPECT_EQ(x->health, 2.0);
  EXPECT_EQ(y->attack, Bug::AttackPattern::Crawl);
  // Read when the kind is first asked for, not when the list loads.
  EXPECT_EQ(logged, (std::vector<std::string>{"Veltane.Error 1: Invalid attack pattern \"walk\""}));
}

TEST_F(BugsCatalogueTest, SequencesAndSoundsAreReadIntoTheTemplate) {
  LoadScript(Kind("ant", "crawl", "<sound name='idle' path='bugs/idle.wav'/><sound name='attack' path='x.wav'/>"));
  const fw::Ref<Bug> bug = LoadBug("ant");
  EXPECT_TRUE(bug->CanAttack());
  EXPECT_TRUE(bug->CanCrawl());
  EXPECT_TRUE(bug->CanFly());
  EXPECT_TRUE(bug->CanHover());
  EXPECT_EQ(bug->Sounds()->Count(), 2);
  // A template is never placed or started.
  EXPECT_FALSE(bug->Sequence());
  EXPECT_EQ(bug->X, 0.0);
  EXPECT_FALSE(bug->Creator());
}

TEST_F(BugsCatalogueTest, TheFirstRequestGivesTheTemplateLaterOnesFreshClones) {
  LoadScript(Kind("ant", "fly"));
  const fw::Ref<Bug> first = LoadBug("ant");
  const fw::Ref<Bug> second = LoadBug("ant");
  const fw::Ref<Bug> third = LoadBug("ant");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  // Both later bugs name first as their creator, so a request clones the template and not the
  // latest clone.
  EXPECT_EQ(second->Creator(), first);
  EXPECT_EQ(third->Creator(), first);
  EXPECT_FALSE(second->Factory());
}

TEST_F(BugsCatalogueTest, FailuresRaiseTheBugsErrorThroughTheSharedFrame) {
  LoadScript(Kind("ant", "fly"));
  Veltane::Error missing = ErrorOf([] { (void)LoadBug("moth"); });
  EXPECT_EQ(missing.Type(), Veltane::Error::ErrorType::Bugs);
  EXPECT_EQ(missing.Message, "\"moth\" not found in scripts/bugs.xml file");

  // An empty catalogue is a parse error whose cause says what was missing.
  for (const char* text : {"<bugs><other/></bugs>", "<bugs/>", "<other><bug><name>x</name></bug></other>"}) {
    SCOPED_TRACE(text);
    WriteFile("scripts/bugs.xml", text);
    Veltane::Error empty = ErrorOf([] { LoadList(); });
    EXPECT_EQ(empty.Type(), Veltane::Error::ErrorType::Bugs);
    EXPECT_EQ(empty.Message, "Couldn't parse scripts/bugs.xml file");
    // The outer message is the same for each kind of unusable content, so the detail has to be
    // read from the cause.
    const auto* cause = dynamic_cast<const Veltane::Error*>(empty.RootCause());
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->Type(), Veltane::Error::ErrorType::Bugs);
    EXPECT_EQ(cause->Message, "No bugs in scripts/bugs.xml file");
    EXPECT_EQ(cause->RootCause(), nullptr);
  }

  // Not well-formed: the XML reader's own error is the cause.
  WriteFile("scripts/bugs.xml", "<bugs><bug><name>ant</bug>");
  Veltane::Error broken = ErrorOf([] { LoadList(); });
  EXPECT_EQ(broken.Message, "Couldn't parse scripts/bugs.xml file");
  ASSERT_NE(broken.RootCause(), nullptr);
  // The cast tells the two sources apart: it succeeds for the catalogue's own complaint above and
  // yields null for an error from the XML reader.
  EXPECT_EQ(dynamic_cast<const Veltane::Error*>(broken.RootCause()), nullptr);

  // A file that is absent gets a message of its own and no cause, as there was nothing to parse.
  std::filesystem::remove(std::filesystem::path(root) / "scripts/bugs.xml");
  Veltane::Error absent = ErrorOf([] { LoadList(); });
  EXPECT_EQ(absent.Message, "Couldn't locate scripts/bugs.xml file");
  EXPECT_EQ(absent.Type(), Veltane::Error::ErrorType::Bugs);
  EXPECT_EQ(absent.RootCause(), nullptr);
}

// The script is re-read while a level runs; a half-edited save must not
// take away the kinds the level is about to ask for.
TEST_F(BugsCatalogueTest, ABrokenRereadKeepsTheOldCatalogueWhole) {
  LoadScript("<bug><name>ant</name><health>1</health></bug><bug><name>moth</name><health>2</health></bug>");
  // Only ant is built before the failures. Moth is still an unread record, so the loop covers both
  // states a kind can be in.
  const fw::Ref<Bug> antTemplate = LoadBug("ant");
  const auto file = std::filesystem::path(root) / "scripts/bugs.xml";
  // The last text puts a valid wasp before a bad name. If records were filed one by one while
  // reading, wasp would get into the catalogue.
  for (const char* text : {"<bugs/>", "<bugs><bug><name>ant</name>", "<bugs><bug><name>a|b</name></bug></bugs>",
                           "<bugs><bug><name>wasp</name></bug><bug><name>x:y</name></bug></bugs>"}) {
    SCOPED_TRACE(text);
    WriteFile("scripts/bugs.xml", text);
    // Moving the date 5 s ahead makes the save count as new even if two writes get the same time.
    // HasChanged would then answer true below if the failed load had not stored that date.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_EQ(ErrorOf([] { LoadList(); }).Message, "Couldn't parse scripts/bugs.xml file");
    EXPECT_EQ(GetList(), (std::vector<std::string>{"ant", "moth"}));
    // The kind already built stays the same template; the other still reads.
    EXPECT_EQ(LoadBug("ANT")->Creator(), antTemplate);
    EXPECT_EQ(LoadBug("moth")->health, 2.0);
    EXPECT_THROW((void)LoadBug("wasp"), Veltane::Error);
    // The broken save was seen: it is not offered for reloading again.
    EXPECT_FALSE(HasChanged());
  }
  // Once mended, the new script replaces the kinds.
  LoadScript("<bug><name>wasp</name></bug>");
  EXPECT_EQ(GetList(), (std::vector<std::string>{"wasp"}));
  EXPECT_THROW((void)LoadBug("ant"), Veltane::Error);
}

// The level is rebuilt right after a re-read: a script that drops a kind
// the levels release is refused, not left to fail inside the next level.
TEST_F(BugsCatalogueTest, ARereadMustKeepTheKindsTheLevelsRelease) {
  LoadScript("<bug><name>ant</name></bug><bug><name>moth</name></bug><bug><name>wasp</name></bug>");
  // Level 1 names its bug directly and level 2 names one inside a boss, so both places have to be
  // searched. The levels are loaded first because the re-reads are checked against them.
  WriteFile("scripts/levels.xml", "<levels><level><bug name='Ant'/></level>"
                                  "<level><boss><spawnbugs name='moth'/></boss></level></levels>");
  Veltane::Levels::LoadList();
  // The first row lacks Ant. The second has it as ANT, which matches regardless of case, so moth
  // is the one reported. The third drops wasp, which no level names, and is taken. Messages quote
  // the spelling used in the levels script.
  struct Case {
    const char* records;
    const char* cause;  // nullptr: the script is taken
  } cases[] = {
      {"<bug><name>moth</name></bug>", "Level 1 names the bug \"Ant\", not found in scripts/bugs.xml file"},
      {"<bug><name>ANT</name></bug>", "Level 2 names the bug \"moth\", not found in scripts/bugs.xml file"},
      {"<bug><name>moth</name></bug><bug><name>ant</name></bug>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const std::vector<std::string> before = GetList();
    WriteFile("scripts/bugs.xml", std::string("<bugs>") + c.records + "</bugs>");
    if (!c.cause) {
      LoadList();
      EXPECT_EQ(GetList(), (std::vector<std::string>{"moth", "ant"}));
      continue;
    }
    Veltane::Error e = ErrorOf([] { LoadList(); });
    EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Bugs);
    EXPECT_EQ(e.Message, "Couldn't parse scripts/bugs.xml file");
    ASSERT_NE(e.RootCause(), nullptr);
    EXPECT_EQ(e.RootCause()->Message, c.cause);
    EXPECT_EQ(GetList(), before);
  }
}

TEST_F(BugsCatalogueTest, NamesThatWouldBreakStoredScoresAreRefused) {
  // The characters |, comma and colon are refused wherever they stand, even as the whole name. The
  // valid record ahead of each shows that one bad name is enough to refuse the script.
  for (const char* name : {"red|ant", "ant,queen", "ant:2", "|", ":"}) {
    SCOPED_TRACE(name);
    WriteFile("scripts/bugs.xml", std::string("<bugs><bug><name>ok</name></bug><bug><name>") + name +
                                      "</name></bug></bugs>");
    Veltane::Error e = ErrorOf([] { LoadList(); });
    EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Bugs);
    EXPECT_EQ(e.Message, "Couldn't parse scripts/bugs.xml file");
    ASSERT_NE(e.RootCause(), nullptr);
    EXPECT_EQ(e.RootCause()->Message, std::string("Invalid bug name \"") + name + "\" in scripts/bugs.xml file");
  }
  // Other punctuation and spaces are fine.
  LoadScript("<bug><name>red ant (queen)</name></bug><bug><name>ant;2</name></bug>");
  EXPECT_EQ(GetList(), (std::vector<std::string>{"red ant (queen)", "ant;2"}));
}

TEST_F(BugsCatalogueTest, ReloadingReturnsKindsToRecordsWhileOldTemplatesKeepWorking) {
  LoadScript("<bug><name>ant</name><health>1</health></bug>");
  const fw::Ref<Bug> old = LoadBug("ant");
  LoadScript("<bug><name>ant</name><health>2</health></bug>");
  const fw::Ref<Bug> fresh = LoadBug("ant");
  EXPECT_NE(old, fresh);
  // Having no creator marks this as a template: the reload dropped the one built earlier, and this
  // request read the new record.
  EXPECT_FALSE(fresh->Creator());
  EXPECT_EQ(fresh->health, 2.0);
  // The old template keeps its own data, so it still clones bugs with health 1 after the reload.
  EXPECT_EQ(old->NewInstance(nullptr)->health, 1.0);
}

TEST_F(BugsCatalogueTest, HasChangedAnswersOncePerSave) {
  LoadScript(Kind("ant", "fly"));
  EXPECT_FALSE(HasChanged());
  const auto file = std::filesystem::path(root) / "scripts/bugs.xml";
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_TRUE(HasChanged());
  // Asking stores the date that was seen, so a second call without another save answers false.
  EXPECT_FALSE(HasChanged());
  // An older date is a change too.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::seconds(60));
  // From 5 s ahead, going back 60 s lands 55 s before the original date. A check for a later date
  // would miss this; a check for a different one does not.
  EXPECT_TRUE(HasChanged());
  EXPECT_FALSE(HasChanged());
}

}  // namespace
}  // namespace EnemiesTest
