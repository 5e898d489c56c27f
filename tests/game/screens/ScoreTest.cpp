/*
 * Checks a score's text form and its counting. A record is base64 around six fields split by '|':
 * the name, itself base64, then points, level, kills, captures and bosses, the last three as lists
 * of kind:number. The ScoreRecord tests need no game world, while ScoreAwards uses the fixture
 * because AddKill and AddCapture take their points from the loaded bug list. Two helpers strip or
 * add the outer base64, so the tests can state records as plain text.
 */
#include "game/screens/Base64_p.h"
#include "game/screens/Score.h"

#include "ScreensFixture.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

namespace {

using Veltane::Score;
using ScreensTest::ScreensFixture;

// Takes off the outer base64 alone; a name in field 0 stays encoded.
std::string RecordText(const Score& s) { return Veltane::private_base64::Decode(s.ToText()); }

fw::Ref<Score> FromRecordText(const std::string& record) {
  auto s = fw::New<Score>();
  s->FromText(Veltane::private_base64::Encode(record));
  return s;
}

TEST(ScoreRecord, ComparesByPointsAlone) {
  Score a, b;
  a.Points = 500;
  b.Points = 500;
  a.Name = "Ann";
  b.Name = "Bob";
  b.Level = 7;
  EXPECT_EQ(a.Operator_Compare(b), 0);
  EXPECT_EQ(b.Operator_Compare(a), 0);
  a.Points = 499;
  EXPECT_EQ(a.Operator_Compare(b), -1);
  EXPECT_EQ(b.Operator_Compare(a), 1);
}

TEST(ScoreRecord, FreshRecordTextHasFiveSeparatorsAndEmptyTallies) {
  Score s;
  EXPECT_EQ(RecordText(s), "|0|0|||");
}

TEST(ScoreRecord, NamesSurviveTheRoundTripByteForByte) {
  std::vector<std::string> names = {"", "Ann", "a|b,c:d", "line\nbreak\r\n", "Zoë Ærø 日本"};
  // These 203 bytes make the encoded name longer than one 76-character line, so the reader must
  // also cope with line breaks inside field 0.
  names.push_back(std::string(200, 'x') + "|,:");
  for (const std::string& name : names) {
    Score s;
    s.Name = name;
    s.Points = -42;
    s.Level = 1234;
    s.AddBoss("Queen", 10000);
    auto back = fw::New<Score>();
    back->FromText(s.ToText());
    EXPECT_EQ(back->Name, name);
    EXPECT_EQ(back->Points, -42);
    EXPECT_EQ(back->Level, 1234);
    EXPECT_EQ(back->BossPoints("Queen"), 10000);
  }
}

TEST(ScoreRecord, LongNamesAreWrappedAt76Characters) {
  Score s;
  // Base64 turns each started group of 3 bytes into 4 characters: 58 bytes make 20 groups, so 80
  // characters, and the break lands after the 76th. 57 bytes would just fill one line.
  s.Name = std::string(58, 'n');
  const std::string record = RecordText(s);
  const std::string field0 = record.substr(0, record.find('|'));
  EXPECT_NE(field0.find('\n'), std::string::npos);
  EXPECT_EQ(field0.find('\n'), 76u);
  for (const char c : s.ToText().substr(0, 76)) EXPECT_NE(c, '\n');
  EXPECT_EQ(s.ToText()[76], '\n');
}

TEST(ScoreRecord, ReaderTakesLeadingNumbersAndIgnoresExtraFields) {
  struct Case {
    std::string record;
    int64_t points;
    int64_t level;
  } cases[] = {
      {"|12abc|3|||", 12, 3},
      {"|abc|x|||", 0, 0},
      {"|7.9|-2.9|||", 7, -2},
      {"|5|1||||extra|more", 5, 1},
  };
  // Fractions are cut toward zero, so -2.9 gives -2 and not -3, and a field with no leading number
  // gives 0.
  for (const Case& c : cases) {
    const auto s = FromRecordText(c.record);
    EXPECT_EQ(s->Points, c.points) << c.record;
    EXPECT_EQ(s->Level, c.level) << c.record;
  }
}

TEST(ScoreRecord, ReaderFailsOnDamageAfterAssigningWhatCameBefore) {
  auto s = fw::New<Score>();
  // Five fields: name, points, level and two tallies are read, then it fails.
  EXPECT_THROW(s->FromText(Veltane::private_base64::Encode(Veltane::private_base64::Encode("Ann") + "|9|2|ant:1|ant:4")),
               fw::OutOfBoundsException);
  EXPECT_EQ(s->Name, "Ann");
  EXPECT_EQ(s->Points, 9);
  EXPECT_EQ(s->Level, 2);
  EXPECT_EQ(s->Kills("ant"), 1);
  EXPECT_EQ(s->Captures("ant"), 4);

  // An empty tally field is valid, but each entry of a list needs its colon, so a stray comma
  // fails as well. All six fields are present here, which leaves the tally as the cause of the
  // throw.
  for (const std::string tally : {"ant", "ant:1,,wasp:2", ",ant:1", "ant:1,"}) {
    auto t = fw::New<Score>();
    EXPECT_THROW(t->FromText(Veltane::private_base64::Encode("|1|1|" + tally + "||")), fw::OutOfBoundsException)
        << tally;
  }
}

TEST(ScoreRecord, TalliesRoundTripInOrder) {
  auto s = FromRecordText("|10|2|ant:3,wasp:1|wasp:2|Queen:500,King:900");
  EXPECT_EQ(s->Kills("ant"), 3);
  EXPECT_EQ(s->TotalKills(), 4);
  EXPECT_EQ(s->TotalCaptures(), 2);
  EXPECT_EQ(s->Bosses(), (std::vector<std::string>{"Queen", "King"}));
  EXPECT_EQ(RecordText(*s), "|10|2|ant:3,wasp:1|wasp:2|Queen:500,King:900");
}

TEST(ScoreRecord, BossesAreRecordedWithoutPoints) {
  Score s;
  EXPECT_TRUE(s.Bosses().empty());
  EXPECT_EQ(s.BossPoints("anyone"), 0);
  s.AddBoss("Queen", 500);
  // A second entry for the same boss replaces the first: 700 and not 1200, with the name listed
  // once.
  s.AddBoss("Queen", 700);
  EXPECT_EQ(s.Bosses(), (std::vector<std::string>{"Queen"}));
  EXPECT_EQ(s.BossPoints("Queen"), 700);
  EXPECT_EQ(s.Points, 0);
}

class ScoreAwards : public ScreensFixture {};

TEST_F(ScoreAwards, KillsAndCapturesCountAndScoreTheCataloguePoints) {
  Score s;
  s.AddKill("ant");
  s.AddKill("ant");
  s.AddCapture("ant");
  s.AddKill("wasp");
  EXPECT_EQ(s.Kills("ant"), 2);
  EXPECT_EQ(s.Captures("ant"), 1);
  EXPECT_EQ(s.TotalKills(), 3);
  EXPECT_EQ(s.TotalCaptures(), 1);
  EXPECT_EQ(s.Points, 2 * 5 + 7 + 1000);
}

// A bug worth 1e308 points and tallies stored near the integer limit: the
// sums stop at the limit instead of wrapping to a negative score.
TEST_F(ScoreAwards, AbsurdPointsAndTalliesStopAtTheLimit) {
  WriteFile("scripts/bugs.xml", R"(<bugs><bug><name>gold</name><points kill="1e308" capture="-1e308"/></bug></bugs>)");
  // SetUp has already loaded the usual list, so the script written here takes effect through this
  // reload.
  Veltane::Bugs::LoadList();
  Score s;
  s.AddKill("gold");
  s.AddKill("gold");
  EXPECT_EQ(s.Points, INT64_MAX);
  s.Points = 0;
  s.AddCapture("gold");
  s.AddCapture("gold");
  EXPECT_EQ(s.Points, INT64_MIN);

  const auto stored = FromRecordText("|1|1|gold:9223372036854774784,wasp:9e18|ant:-9e18,wasp:-9e18|");
  EXPECT_EQ(stored->TotalKills(), INT64_MAX);
  EXPECT_EQ(stored->TotalCaptures(), INT64_MIN);
  stored->AddKill("gold");
  EXPECT_EQ(stored->Kills("gold"), 9223372036854774785);
  // The tally started 1023 below the limit and has had one kill since, so 1022 of these reach the
  // limit and the last 78 must leave it there.
  for (int i = 0; i < 1100; ++i) stored->AddKill("gold");
  EXPECT_EQ(stored->Kills("gold"), INT64_MAX);
}

TEST_F(ScoreAwards, AnUnknownKindIsCountedButScoresNothing) {
  Score s;
  // The tally goes up before the points lookup throws, so the kill stays counted.
  EXPECT_ANY_THROW(s.AddKill("dragon"));
  EXPECT_EQ(s.Kills("dragon"), 1);
  EXPECT_EQ(s.Points, 0);
}

}  // namespace
