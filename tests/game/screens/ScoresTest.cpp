#include "game/screens/Base64_p.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/Scores_p.h"

#include "ScreensFixture.h"

#include "core/CorePreferences.h"

#include "framework/System.h"

#include <gtest/gtest.h>

namespace {

using Veltane::Score;
namespace Scores = Veltane::Scores;

fw::Ref<Score> Make(const std::string& name, int64_t points) {
  auto s = fw::New<Score>();
  s->Name = name;
  s->Points = points;
  return s;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int64_t i = 0; i < Scores::Count(); ++i) names.push_back(Scores::Entry(i).Name);
  return names;
}

std::string Stored() { return CorePreferences::GetPrefsStrValue("SavedScores"); }

class HighScores : public ScreensTest::ScreensFixture {
 protected:
  // Ten entries, 1000 points down to 100.
  void FillTen() {
    for (int i = 0; i < 10; ++i) Scores::Add(Make("p" + std::to_string(i), 1000 - 100 * i));
  }
};

TEST_F(HighScores, EmptyTableTakesAnyPositiveScore) {
  EXPECT_EQ(Scores::Count(), 0);
  EXPECT_TRUE(Scores::IsHighScore(*Make("a", 1)));
  EXPECT_FALSE(Scores::IsHighScore(*Make("a", 0)));
  EXPECT_FALSE(Scores::IsHighScore(*Make("a", -5)));
  EXPECT_TRUE(Scores::private_Layout([](const std::string&) { return 0.0; }).empty());
}

TEST_F(HighScores, TenBestAndTiesKeepTheOlderAbove) {
  FillTen();
  EXPECT_EQ(Scores::Count(), 10);
  EXPECT_FALSE(Scores::IsHighScore(*Make("tie", 100)));
  const std::string before = Stored();
  EXPECT_FALSE(Scores::Add(Make("tie", 100)));
  EXPECT_EQ(Stored(), before);

  EXPECT_TRUE(Scores::IsHighScore(*Make("new", 101)));
  EXPECT_TRUE(Scores::Add(Make("new", 101)));
  EXPECT_EQ(Scores::Count(), 10);
  EXPECT_EQ(Scores::Entry(9).Name, "new");

  EXPECT_TRUE(Scores::Add(Make("top", 1000)));
  EXPECT_EQ(Names().front(), "p0");
  EXPECT_EQ(Names()[1], "top");
  EXPECT_NE(Stored(), before);
}

TEST_F(HighScores, TheTableKeepsItsOwnCopy) {
  auto mine = Make("Ann", 500);
  Scores::Add(mine);
  mine->Name = "changed";
  mine->Points = 1;
  EXPECT_EQ(Scores::Entry(0).Name, "Ann");
  EXPECT_EQ(Scores::Entry(0).Points, 500);
  EXPECT_TRUE(Scores::Holds(*mine));
  EXPECT_FALSE(Scores::Holds(*Make("Ann", 500)));
  Scores::Clear();
  EXPECT_FALSE(Scores::Holds(*mine));
}

TEST_F(HighScores, ClearRemovesThePreference) {
  FillTen();
  EXPECT_FALSE(Stored().empty());
  Scores::Clear();
  EXPECT_EQ(Scores::Count(), 0);
  EXPECT_TRUE(Stored().empty());
  Scores::Load();
  EXPECT_EQ(Scores::Count(), 0);
}

TEST_F(HighScores, SaveAndLoadKeepOrderAndCount) {
  FillTen();
  const auto names = Names();
  Scores::Load();
  EXPECT_EQ(Names(), names);

  // A stored table of twelve (written elsewhere) loads whole, in its order.
  std::string list;
  for (int i = 0; i < 12; ++i) {
    if (i > 0) list += '|';
    list += Make("r" + std::to_string(i), 2000 - i)->ToText();
  }
  CorePreferences::SetPrefsValue("SavedScores", Veltane::private_base64::Encode(list));
  Scores::Load();
  EXPECT_EQ(Scores::Count(), 12);
  EXPECT_EQ(Scores::Entry(11).Name, "r11");
  EXPECT_FALSE(Scores::IsHighScore(*Make("x", 1989)));
  EXPECT_TRUE(Scores::IsHighScore(*Make("x", 1990)));
  EXPECT_TRUE(Scores::Add(Make("x", 1995)));
  EXPECT_EQ(Scores::Count(), 13);
}

TEST_F(HighScores, CarriageReturnLineFeedsAreRead) {
  FillTen();
  std::string stored = Stored();
  std::string crlf;
  for (const char c : stored) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  CorePreferences::SetPrefsValue("SavedScores", crlf);
  Scores::Load();
  EXPECT_EQ(Scores::Count(), 10);
}

TEST_F(HighScores, ADamagedRecordKeepsTheOnesBeforeItLogsAndWritesBackClean) {
  const std::string list = Make("one", 30)->ToText() + "|" + Make("two", 20)->ToText() + "|" +
                           Veltane::private_base64::Encode("broken|1") + "|" + Make("four", 10)->ToText();
  CorePreferences::SetPrefsValue("SavedScores", Veltane::private_base64::Encode(list));
  std::vector<std::string> log;
  fw::System::SetDebugLogSink([&log](std::string_view line) { log.emplace_back(line); });
  EXPECT_NO_THROW(Scores::Load());
  fw::System::SetDebugLogSink({});
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("SavedScores"), std::string::npos);

  Scores::Load();
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(HighScores, LayoutPlacesTheFourColumns) {
  auto s = Make("Ann", 1234567);
  s->Level = 1234;
  s->FromText(s->ToText());
  Scores::Add(s);
  Scores::Add(Make("Bob", 5));
  // Ten pixels a character.
  const auto texts = Scores::private_Layout([](const std::string& t) { return 10.0 * static_cast<double>(t.size()); });
  ASSERT_EQ(texts.size(), 8u);
  struct Expect {
    std::string text;
    double x, y;
  } expected[] = {
      {"Ann", 171, 196}, {"1234", 373 - 20, 196}, {"0", 525 - 10, 196}, {"1,234,567", 634 - 90, 196},
      {"Bob", 171, 215}, {"0", 373 - 5, 215},     {"0", 525 - 10, 215}, {"5", 634 - 10, 215},
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, expected[i].text) << i;
    EXPECT_DOUBLE_EQ(texts[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(texts[i].y, expected[i].y) << i;
  }
}

}  // namespace
