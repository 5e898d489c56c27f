/*
 * Checks the round-up's layout as plain data, without drawing it: which texts and pictures a Score
 * leads to, and where they go. Of passes the score to the screen's layout function with a made-up
 * text width, so that the expected positions can be worked out by hand. The kinds' points and
 * pictures come from the bug list, which the last test replaces.
 */
#include "game/enemies/Bugs.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/Score.h"

#include "ScreensFixture.h"

#include <gtest/gtest.h>

namespace Veltane {
// Opens the private layout function to the tests; they all leave kind empty.
struct RoundupScreenTestPeer {
  [[nodiscard]] static RoundupScreen::Layout private_Layout(
      const Score& score, const std::function<double(const std::string&)>& width,
      const std::function<RoundupScreen::Kind(const std::string&)>& kind = nullptr) {
    return RoundupScreen::private_Layout(score, width, kind);
  }
};
}  // namespace Veltane

namespace {

using Layout = Veltane::RoundupScreen::Layout;

class Roundup : public ScreensTest::ScreensFixture {
 protected:
  // Ten pixels a character.
  static Layout Of(const Veltane::Score& score) {
    return Veltane::RoundupScreenTestPeer::private_Layout(score, [](const std::string& t) { return 10.0 * t.size(); });
  }
  static std::vector<std::string> Texts(const Layout& layout) {
    std::vector<std::string> texts;
    for (const auto& t : layout.texts) texts.push_back(t.text);
    return texts;
  }
};

TEST_F(Roundup, AStretchWithoutKillsShowsOnlyTheTotals) {
  Veltane::Score s;
  s.Points = 1234;
  const Layout layout = Of(s);
  EXPECT_TRUE(layout.pictures.empty());
  EXPECT_EQ(Texts(layout), (std::vector<std::string>{"0", "0", "1,234"}));
  EXPECT_DOUBLE_EQ(layout.texts[2].y, 468);
  EXPECT_DOUBLE_EQ(layout.texts[2].x, 429);

  s.AddBoss("Queen", 5000);
  s.AddBoss("King", 7000);
  const Layout withBoss = Of(s);
  // Only the first boss added gets a line, at index 2 and 18 above the points, which AddBoss
  // leaves unchanged.
  EXPECT_EQ(Texts(withBoss), (std::vector<std::string>{"0", "0", "5,000", "1,234"}));
  EXPECT_DOUBLE_EQ(withBoss.texts[2].y, 450);
}

TEST_F(Roundup, RowsAndTheirPlaces) {
  Veltane::Score s;
  s.AddCapture("ant");  // a kind only captured still gets its row
  for (int i = 0; i < 1000; ++i) s.AddKill("wasp");
  const Layout layout = Of(s);
  // Each kind at a size that reads (as tall as a row allows, no wider than
  // its column), its name beside it. ant: 40 x 20 drawn 40 x 20; wasp:
  // 10 x 40 drawn 7 x 30.
  ASSERT_EQ(layout.pictures.size(), 2u);
  // Pictures are centred on x = 160 and 7 above their row's text. A kind fits into 40 x 30: wasp
  // is scaled by 30 / 40, and its width of 7.5 is cut to 7.
  EXPECT_DOUBLE_EQ(layout.pictures[0].x, 160 - 20);
  EXPECT_DOUBLE_EQ(layout.pictures[0].y, 176 - 7 - 10);
  EXPECT_DOUBLE_EQ(layout.pictures[0].width, 40);
  EXPECT_DOUBLE_EQ(layout.pictures[0].height, 20);
  EXPECT_DOUBLE_EQ(layout.pictures[0].sourceWidth, 40);
  EXPECT_DOUBLE_EQ(layout.pictures[1].width, 7);
  EXPECT_DOUBLE_EQ(layout.pictures[1].height, 30);
  EXPECT_DOUBLE_EQ(layout.pictures[1].x, 160 - 3.5);
  EXPECT_DOUBLE_EQ(layout.pictures[1].y, 208 - 7 - 15);

  // Names start at 188, the kill and capture columns are centred on 331 and 444, and the row sums
  // end at 585. "1000 x 1,000pts" has 15 characters, 150 pixels, so it starts 75 left of 331. Row
  // counts carry no separators, totals do. The last three are kills, captures and points: 7 +
  // 1,000,000.
  struct Expect {
    const char* text;
    double x, y;
  } expected[] = {
      {"Ant", 188, 176},  {"0 x 5pts", 331 - 40, 176},        {"1 x 7pts", 444 - 40, 176}, {"7", 585 - 10, 176},
      {"Wasp", 188, 208}, {"1000 x 1,000pts", 331 - 75, 208}, {"0 x 3pts", 444 - 40, 208}, {"1,000,000", 585 - 90, 208},
      {"1,000", 429, 414}, {"1", 429, 432},                    {"1,000,007", 429, 468},
  };
  // A different count ends the test here, before the loop could read past expected.
  ASSERT_EQ(layout.texts.size(), std::size(expected));
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    EXPECT_EQ(layout.texts[i].text, expected[i].text) << i;
    EXPECT_DOUBLE_EQ(layout.texts[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(layout.texts[i].y, expected[i].y) << i;
  }
}

TEST_F(Roundup, AKindIsShownAliveNotSquashed) {
  // Squashed, most kinds look alike: a kind that walks or flies is shown by
  // the first frame of that.
  WritePicture("bugs/ant-walk.png", 30, 15, 0x202020);
  WriteFile("scripts/bugs.xml", R"(<?xml version="1.0"?>
<bugs>
  <bug><name>ant</name>
    <sequence name="crawling" duration="0.3"><frame file="bugs/ant-walk.png"/></sequence>
    <sequence name="death" duration="0.3"><frame file="bugs/ant.png"/></sequence>
    <points kill="5" capture="7"/></bug>
</bugs>
)");
  // The list is read again so that the new sequences apply to the layout below.
  Veltane::Bugs::LoadList();
  Veltane::Score s;
  s.AddKill("ant");
  const Layout layout = Of(s);
  ASSERT_EQ(layout.pictures.size(), 1u);
  // The walking picture is 30 wide and the fixture's ant.png 40, so the width tells which was
  // chosen.
  EXPECT_EQ(layout.pictures[0].picture->Width(), 30);
  // Small pictures are enlarged too: 30 x 15 grows by 40 / 30 until it fills the column's width.
  EXPECT_DOUBLE_EQ(layout.pictures[0].width, 40);
}

}  // namespace
