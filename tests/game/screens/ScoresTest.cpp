/*
 * Checks the table of the ten best scores: who gets in, how it is saved and read back, and how it
 * is laid out for drawing. The table is shared by the whole program, so the fixture empties the
 * SavedScores preference and reloads before and after each test. Add puts a score in its place and
 * saves; Load replaces the table with what the preference holds. The stored text is base64 around
 * the scores' own texts joined by '|', a character that base64 never produces, so names cannot
 * split a record.
 */
#include "game/screens/Base64_p.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/Scores_p.h"

#include "ScreensFixture.h"

#include "core/CorePreferences.h"

#include "framework/base/System.h"
#include "framework/system/UserDefaults.h"

#include "tests/common/FileSizeLimit.h"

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

// Reads the preference and not the table in memory, which lets a test tell whether a call has
// saved.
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
  // The tenth entry, p9, has 100 points. A newcomer must beat it, since a tie ranks below the
  // older score and so falls off a full table.
  EXPECT_FALSE(Scores::IsHighScore(*Make("tie", 100)));
  const std::string before = Stored();
  EXPECT_FALSE(Scores::Add(Make("tie", 100)));
  EXPECT_EQ(Stored(), before);

  EXPECT_TRUE(Scores::IsHighScore(*Make("new", 101)));
  EXPECT_TRUE(Scores::Add(Make("new", 101)));
  EXPECT_EQ(Scores::Count(), 10);
  EXPECT_EQ(Scores::Entry(9).Name, "new");

  // This ties with p0 and goes in right below it, which pushes the last entry, "new", out again.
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
  // Holds knows the very object that was added, even after its fields have changed; another score
  // with the same name and points does not count.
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
  // Reloading drops the table in memory, so the names match only if each Add had saved.
  Scores::Load();
  EXPECT_EQ(Names(), names);

  // A stored table of twelve, out of order (written elsewhere), loads as
  // its ten best; the store keeps its text until the table is saved.
  std::string list;
  // r0 to r10 get 2000 down to 1990 and r11 gets 3000. The ten best are therefore r11 and r0 to
  // r8, and the lowest kept, r8, has 1992.
  for (int i = 0; i < 12; ++i) {
    if (i > 0) list += '|';
    list += Make("r" + std::to_string(i), i == 11 ? 3000 : 2000 - i)->ToText();
  }
  const std::string stored = Veltane::private_base64::Encode(list);
  CorePreferences::SetPrefsValue("SavedScores", stored);
  Scores::Load();
  EXPECT_EQ(Names(), (std::vector<std::string>{"r11", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}));
  EXPECT_EQ(Stored(), stored);
  EXPECT_FALSE(Scores::IsHighScore(*Make("x", 1992)));
  EXPECT_TRUE(Scores::IsHighScore(*Make("x", 1993)));
  // 1995 ties with r5 and goes in below it; r8 drops out and r7 becomes the last.
  EXPECT_TRUE(Scores::Add(Make("x", 1995)));
  EXPECT_EQ(Scores::Count(), 10);
  EXPECT_EQ(Scores::Entry(9).Name, "r7");
}

// A table that cannot be stored (a full disk) tells the player once, in
// words, and keeps the new score: the first write that can stores it.
TEST_F(HighScores, AScoreThatCannotBeStoredIsToldAndKept) {
  std::vector<std::string> told;
  CorePreferences::ApplicationHooks hooks;
  hooks.TellSaveFailed = [&](const std::string& sentence) { told.push_back(sentence); };
  CorePreferences::SetApplicationHooks(hooks);
  {
    veltanetest::FileSizeLimit full(16);
    // Both saves fail under the limit, yet Add still returns true because the score is in the
    // table. The second failure adds no message.
    EXPECT_TRUE(Scores::Add(Make("Ann", 500)));
    EXPECT_TRUE(Scores::Add(Make("Bob", 400)));
  }
  // The hook refers to the local list, so it must be taken out before the test ends.
  CorePreferences::SetApplicationHooks({});
  EXPECT_EQ(told, std::vector<std::string>{"Your high score could not be saved: file too large."});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
  // Any later write of the store takes the table with it.
  CorePreferences::SetPrefsValue("SomethingElse", "x");
  Scores::Load();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
  // Reads through UserDefaults instead of CorePreferences, to compare the store beneath with the
  // value the preferences hand out.
  EXPECT_EQ(fw::UserDefaults(CorePreferences::BundleIdentifier())
                .Copy("SavedScores", CorePreferences::BundleIdentifier())
                ->StringValue(),
            Stored());
}

TEST_F(HighScores, CarriageReturnLineFeedsAreRead) {
  FillTen();
  std::string stored = Stored();
  std::string crlf;
  for (const char c : stored) {
    // Ten records fill more than one 76-character line, so the text has line breaks to convert.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  CorePreferences::SetPrefsValue("SavedScores", crlf);
  Scores::Load();
  EXPECT_EQ(Scores::Count(), 10);
}

TEST_F(HighScores, ADamagedRecordCostsOnlyItselfAndTheStoreIsNotRewritten) {
  std::string list;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) list += '|';
    // This record decodes as base64 but has two fields instead of six. The one appended after the
    // loop fails already at the decoding. The log counts records from one, so they are numbers 2
    // and 11.
    list += i == 1 ? Veltane::private_base64::Encode("broken|1") : Make("r" + std::to_string(i), 100 - i)->ToText();
  }
  list += "|" + std::string("!!not base64 at all");
  const std::string stored = Veltane::private_base64::Encode(list);
  CorePreferences::SetPrefsValue("SavedScores", stored);
  std::vector<std::string> log;
  fw::System::SetDebugLogSink([&log](std::string_view line) { log.emplace_back(line); });
  EXPECT_NO_THROW(Scores::Load());
  // The sink writes to the local list and must be gone before that list is.
  fw::System::SetDebugLogSink({});
  EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("SavedScores: record 2 "), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("SavedScores: record 11 "), std::string::npos) << log[1];
  EXPECT_EQ(Stored(), stored);

  // Only a save for a reason of its own writes the table, without the damage.
  EXPECT_TRUE(Scores::Add(Make("new", 1)));
  Scores::Load();
  EXPECT_EQ(Scores::Count(), 10);
  EXPECT_EQ(Names().back(), "new");
}

TEST_F(HighScores, BossNamesWithTheStoresSeparatorsReadBack) {
  // The boss name holds all three separators of a record. The scores on either side would show a
  // record that had been split or had swallowed its neighbour.
  auto odd = Make("odd", 50);
  odd->AddBoss("Queen, the|Great: Mother", 5000);
  odd->AddBoss("plain", 7);
  auto after = Make("after", 40);
  after->AddBoss("x", 1);
  Scores::Add(Make("before", 60));
  Scores::Add(odd);
  Scores::Add(after);
  Scores::Load();
  EXPECT_EQ(Names(), (std::vector<std::string>{"before", "odd", "after"}));
  EXPECT_EQ(Scores::Entry(1).Bosses(), (std::vector<std::string>{"Queen, the|Great: Mother", "plain"}));
  EXPECT_EQ(Scores::Entry(1).BossPoints("Queen, the|Great: Mother"), 5000);
  EXPECT_EQ(Scores::Entry(1).BossPoints("plain"), 7);
  EXPECT_EQ(Scores::Entry(2).BossPoints("x"), 1);
}

TEST_F(HighScores, LongNamesAreCutToTheirColumn) {
  // Ten pixels a byte: the column holds 16 characters, a cut name 13 and
  // the mark that says it goes on.
  const auto width = [](const std::string& t) { return 10.0 * static_cast<double>(t.size()); };
  struct Case {
    std::string name, drawn;
  } cases[] = {
      {"short", "short"},
      {std::string(16, 'a'), std::string(16, 'a')},
      {std::string(17, 'b'), std::string(13, 'b') + "..."},
      {std::string(1 << 20, 'c'), std::string(13, 'c') + "..."},
      {"Bartholomew Fitzgerald", "Bartholomew F..."},
      // Cut between characters, never inside one: "é" is two bytes.
      {"abcdefghijklmno\xC3\xA9", "abcdefghijklm..."},
      {"abcdefghijkl\xC3\xA9xyz", "abcdefghijkl..."},
  };
  // A 17-byte name is 170 pixels wide and too long, while 13 bytes and the three dots make 160. In
  // the last case byte 13 is the first half of "é", so the cut moves back to 12.
  for (const Case& c : cases) {
    Scores::Clear();
    Scores::Add(Make(c.name, 10));
    const auto texts = Scores::private_Layout(width);
    // One score gives four texts, the name first.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, c.drawn) << c.name.size();
  }
}

TEST_F(HighScores, LayoutPlacesTheFourColumns) {
  auto s = Make("Ann", 1234567);
  s->Level = 1234;
  // Passes the score through its own stored form, so the layout works on values as a loaded table
  // would have them.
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
  // Names start at 171, levels are centred on 373, and the last two columns end at 525 and 634:
  // "1234" is 40 wide and starts at 353, "1,234,567" is 90 wide and starts at 544. Rows are 19
  // apart. Points get thousands separators, levels do not.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, expected[i].text) << i;
    EXPECT_DOUBLE_EQ(texts[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(texts[i].y, expected[i].y) << i;
  }
}

}  // namespace
