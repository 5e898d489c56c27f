// The timed screens: loading (one file a frame, then the menu), game over
// and credits (page switch on the first frame after their time, moving onto
// the new page, removal).

#include "game/play/GameScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/Pointer.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"

#include "ScreensFixture.h"

#include "framework/base/ScopeGuard.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

namespace Veltane {
// Forwards to private_ members of LoadingScreen so the tests can watch its progress. The file list
// is handed on as a reference, so the screen has to outlive any use of it.
struct LoadingScreenTestPeer {
  [[nodiscard]] static const std::vector<std::string>& private_Files(const LoadingScreen& screen) {
    return screen.private_Files();
  }
  [[nodiscard]] static double private_BarX(const LoadingScreen& screen) { return screen.private_BarX(); }
  [[nodiscard]] static double private_BarY(const LoadingScreen& screen) { return screen.private_BarY(); }
  [[nodiscard]] static double private_BarWidth(const LoadingScreen& screen) { return screen.private_BarWidth(); }
};
// The opacity is a static function of the time alone, so a test can probe single moments without
// building or running an overlay.
struct GameOverScreenTestPeer {
  [[nodiscard]] static double private_Opacity(double t) { return GameOverScreen::private_Opacity(t); }
};
// Veil and line opacity are static and take plain numbers; the line lists are read from a loaded
// screen and passed on by reference, so that screen must stay alive while they are compared.
struct CreditsScreenTestPeer {
  [[nodiscard]] static double private_Veil(double t, double f) { return CreditsScreen::private_Veil(t, f); }
  [[nodiscard]] static double private_LineOpacity(double y) { return CreditsScreen::private_LineOpacity(y); }
  [[nodiscard]] static const std::vector<std::string>& private_Lines(const CreditsScreen& screen) {
    return screen.private_Lines();
  }
  [[nodiscard]] static const std::vector<bool>& private_Bold(const CreditsScreen& screen) {
    return screen.private_Bold();
  }
  [[nodiscard]] static const std::vector<double>& private_Size(const CreditsScreen& screen) {
    return screen.private_Size();
  }
};
}  // namespace Veltane

namespace {

using Veltane::CreditsScreen;
using Veltane::GameOverScreen;
using Veltane::LoadingScreen;

// Drives the timed screens by hand: a test writes a script, loads a screen from it and calls
// Update with chosen steps, so the moment of each switch is exact and does not hang on a real
// frame rate.
class Timelines : public ScreensTest::ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    // A constant source makes every random draw give 0, so a run cannot vary with chance. It is
    // set after the base fixture is ready and before the surface exists.
    Veltane::SetRandomSource([] { return 0.0; });
    MakeSurface();
  }
  void TearDown() override {
    // The source is global to the test binary, so the fixed one is taken out again before the base
    // fixture goes, and later tests do not inherit it.
    Veltane::SetRandomSource({});
    ScreensFixture::TearDown();
  }

  // Writes all the screens a timeline may lead to, since a switch looks up its target by name in
  // the script. It must run before LoadScreen; the arguments are the inner elements of "loading"
  // and "credits".
  void Scripts(const std::string& loading, const std::string& credits = "") {
    LoadScreens("<screen><name>loading</name>" + loading + "</screen>" +
                "<screen><name>credits</name>" + credits + "</screen>" +
                R"(<screen><name>game over</name></screen>
                   <screen><name>menu</name></screen><screen><name>scores</name></screen>)");
  }

  // A play screen without its game: a page of the right class whose rules
  // are switched off, standing in for a game in progress.
  fw::Ref<Veltane::GameScreen> HollowGame() {
    auto game = fw::New<Veltane::GameScreen>();
    // The handlers are cleared before SetPage, so none of them can react to the page being shown,
    // to a later frame or to its being left.
    game->Show.Clear();
    game->NextFrame.Clear();
    game->KeyDown.Clear();
    game->PaintOverlay.Clear();
    game->Hide.Clear();
    game->LostFocus.Clear();
    surface->SetPage(game);
    return game;
  }

  fw::Ref<Veltane::Score> ScoreOf(int64_t points) {
    auto s = fw::New<Veltane::Score>();
    s->Points = points;
    return s;
  }

  // Reads the name through VeltaneScreen, so the current page has to be one. Comparing names is
  // enough because each page a timeline opens is built afresh from the script.
  [[nodiscard]] std::string PageName() const {
    return surface->Page().Cast<Veltane::VeltaneScreen>()->Name();
  }
};

// Each frame loads files until its share of loading time (20 ms) is used,
// at least one; the bar shows the files done, and the menu comes on the
// first frame with nothing left.
TEST_F(Timelines, LoadingPreloadsWhatFitsInAFrameThenShowsTheMenu) {
  WritePicture("pictures/bar.png", 200, 16, 0x00FF00);
  Scripts(R"(<loading-bar path="pictures/bar.png" x="-10" y="-20"/>
             <file path="bugs/ant.png"/><file path="notes.txt"/><file path="bugs/wasp.png"/><file/>)");
  // Every reading of the clock finds it this much later: a file takes it.
  double perFile = 0;
  double now = 0;
  fw::System::SetClock([&] { return now += perFile; });
  // The clock function holds references to now and perFile. The guard is declared after both, so
  // it is destroyed first and the clock is reset before they go, also when an ASSERT leaves the
  // test early.
  const fw::ScopeExit clock([] { fw::System::SetClock(nullptr); });
  struct Case {
    double perFile;
    std::vector<double> widths;
  };
  // With three files and a bar 200 wide, each file adds 200/3. A clock that gains 60000 per
  // reading lets one file into a frame, 30000 lets in two, and a clock that stands still lets in
  // all three.
  for (const Case& c : {Case{60000, {200.0 / 3, 400.0 / 3, 200}}, Case{30000, {400.0 / 3, 200}}, Case{0, {200}}}) {
    hooks.clear();
    auto loading = Veltane::Screens::LoadScreen("loading").Cast<LoadingScreen>();
    surface->SetPage(loading);
    perFile = c.perFile;
    EXPECT_FALSE(loading->Cursor());
    // Negative positions count from the far edge of the 800 x 600 page: 800 - 200 - 10 = 590
    // across and 600 - 16 - 20 = 564 down.
    EXPECT_DOUBLE_EQ(Veltane::LoadingScreenTestPeer::private_BarX(*loading), 590);
    EXPECT_DOUBLE_EQ(Veltane::LoadingScreenTestPeer::private_BarY(*loading), 564);
    // The element without a path is dropped, while "notes.txt" counts as a file like the pictures
    // do.
    ASSERT_EQ(Veltane::LoadingScreenTestPeer::private_Files(*loading).size(), 3u);
    EXPECT_DOUBLE_EQ(Veltane::LoadingScreenTestPeer::private_BarWidth(*loading), 0);
    for (const double w : c.widths) {
      loading->Update(1.0 / 60);
      EXPECT_DOUBLE_EQ(Veltane::LoadingScreenTestPeer::private_BarWidth(*loading), w) << c.perFile;
      // Even with the bar at its full 200 the loading screen is still the page; the switch needs
      // one more frame, so the full bar can be seen.
      EXPECT_EQ(surface->Page(), loading);
    }
    loading->Update(1.0 / 60);
    EXPECT_EQ(PageName(), "menu");
    EXPECT_EQ(hooks, (std::vector<std::string>{"finalize"}));
  }
}

// An empty skip element and a missing one both read as no, so the two files stay listed. Only a
// value that reads as true empties the list.
TEST_F(Timelines, SkipReadsAsABoolean) {
  struct Case {
    const char* skip;
    std::size_t files;
  } cases[] = {{"<skip>yes</skip>", 0}, {"<skip>true</skip>", 0}, {"<skip>1</skip>", 0}, {"<skip>no</skip>", 2},
               {"<skip>off</skip>", 2}, {"<skip>0</skip>", 2},    {"<skip/>", 2},         {"", 2}};
  for (const Case& c : cases) {
    Scripts(std::string(c.skip) + R"(<file path="a.png"/><file path="b.png"/>)");
    auto loading = Veltane::Screens::LoadScreen("loading").Cast<LoadingScreen>();
    EXPECT_EQ(Veltane::LoadingScreenTestPeer::private_Files(*loading).size(), c.files) << c.skip;
  }
}

TEST_F(Timelines, AMissingBarDrawsNothingButTheLoadingCompletes) {
  Scripts(R"(<loading-bar path="pictures/none.png" x="-10"/><file path="bugs/ant.png"/>)");
  auto loading = Veltane::Screens::LoadScreen("loading").Cast<LoadingScreen>();
  surface->SetPage(loading);
  loading->Update(1.0 / 60);
  // One file is done by now, yet the width stays 0 because there is no picture to take a share of.
  // The repaint that follows must cope with the absent picture too.
  EXPECT_DOUBLE_EQ(Veltane::LoadingScreenTestPeer::private_BarWidth(*loading), 0);
  surface->Refresh(true);
  loading->Update(1.0 / 60);
  EXPECT_EQ(PageName(), "menu");
}

TEST_F(Timelines, AnEmptyListShowsTheMenuOnTheFirstFrame) {
  Scripts("<skip>true</skip>");
  auto loading = Veltane::Screens::LoadScreen("loading");
  surface->SetPage(loading);
  loading->Update(1.0 / 60);
  EXPECT_EQ(PageName(), "menu");
}

// The overlay fades in over 2 s, holds until 4 s and fades out until 6 s: at 1 s it is 1/2, at 5 s
// it is (6 - 5)/2. Later times stay at 0 instead of going negative.
TEST_F(Timelines, GameOverOpacity) {
  struct Case {
    double t, a;
  } cases[] = {{0, 0}, {1, 0.5}, {2, 1}, {3.9, 1}, {4, 1}, {5, 0.5}, {6, 0}, {60, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Veltane::GameOverScreenTestPeer::private_Opacity(c.t), c.a) << c.t;
}

TEST_F(Timelines, GameOverWithoutAHighScoreGoesToTheMenuAfterFourSeconds) {
  Scripts("");
  auto game = HollowGame();
  auto over = Veltane::Screens::LoadScreen("game over").Cast<GameOverScreen>();
  EXPECT_FALSE(over->Cursor());
  game->gameover = over;
  game->AddView(over);
  over->Score = ScoreOf(0);
  over->Run();
  // Four steps of 1 s bring the time to exactly 4, which is not yet past the limit, so the game is
  // still the page. The next 0.01 s tips it over.
  for (int i = 0; i < 4; ++i) over->Update(1.0);
  EXPECT_EQ(surface->Page(), game);
  over->Update(0.01);
  EXPECT_EQ(PageName(), "menu");
  const auto menu = surface->Page().Cast<Veltane::VeltaneScreen>();
  // The overlay goes on fading above the new page, so it has to be both the menu's gameover and a
  // child view of the menu. The menu has its pointer at once, without waiting for the fade to end.
  EXPECT_EQ(menu->gameover, over);
  EXPECT_EQ(over->Parent(), menu);
  EXPECT_TRUE(menu->Cursor().As<Veltane::Pointer>());
  EXPECT_FALSE(over->HasRequestedHighScore);
  over->Update(1.0);  // no second switch
  EXPECT_EQ(surface->Page(), menu);
}

TEST_F(Timelines, AScoreThatEnteredTheTableLeadsToScoresEvenWhenItTies) {
  Scripts("");
  for (int i = 0; i < 9; ++i) Veltane::Scores::Add(ScoreOf(500));
  auto game = HollowGame();
  auto over = Veltane::Screens::LoadScreen("game over").Cast<GameOverScreen>();
  game->AddView(over);
  over->Score = ScoreOf(500);
  // The player's name entry, done without the window: the score enters as
  // the tenth entry and no longer beats the last.
  Veltane::Scores::Add(over->Score);
  over->HasRequestedHighScore = true;
  // The tenth 500 only equals the last entry, so IsHighScore is false by the time of the switch.
  // The way to "scores" therefore cannot rest on asking it again at that moment.
  ASSERT_FALSE(over->Score->IsHighScore());
  over->Run();
  over->Update(4.5);
  EXPECT_EQ(PageName(), "scores");
}

TEST_F(Timelines, CreditsTimesAndOpacities) {
  Scripts("", "<speed>100</speed>");
  auto credits = Veltane::Screens::LoadScreen("credits").Cast<CreditsScreen>();
  EXPECT_FALSE(credits->Cursor());
  // The scroll covers the page height of 600 plus two line spacings of 30, as the script has no
  // lines: 660 / 100 = 6.6 s.
  EXPECT_DOUBLE_EQ(credits->fadeoutTime(), (2 * 30 + 600) / 100.0);
  struct Line {
    double y, o;
  } lines[] = {{-5, 0}, {0, 0}, {50, 0.5}, {100, 1}, {300, 1}, {500, 1}, {550, 0.5}, {600, 0}, {650, 0}};
  // Lines fade over the 100 units next to the top and bottom edges, so 50 and 550 both give 0.5;
  // beyond the edges the value is held at 0.
  for (const Line& l : lines) EXPECT_DOUBLE_EQ(Veltane::CreditsScreenTestPeer::private_LineOpacity(l.y), l.o) << l.y;
  struct Veil {
    double t, a;
  } veils[] = {{0, 0}, {1, 0.5}, {2, 1}, {10, 1}, {11, 0.5}, {12, 0}, {99, 0}};
  // The veil rises over 2 s, stays full until the fade-out time, here 10, and falls over the next
  // 2 s, so 11 gives 0.5.
  for (const Veil& v : veils) EXPECT_DOUBLE_EQ(Veltane::CreditsScreenTestPeer::private_Veil(v.t, 10), v.a) << v.t;
}

// A blank line element is kept as an empty line and takes up its spacing. A line without a size
// gets 1, whatever the fontsize is.
TEST_F(Timelines, CreditLinesFromTheScript) {
  Scripts("", R"(<linespacing>40</linespacing><fontsize>20</fontsize>
                 <line bold="yes" size="2">Title</line><line/><line bold="off">Thanks</line>)");
  auto credits = Veltane::Screens::LoadScreen("credits").Cast<CreditsScreen>();
  EXPECT_EQ(Veltane::CreditsScreenTestPeer::private_Lines(*credits), (std::vector<std::string>{"Title", "", "Thanks"}));
  EXPECT_EQ(Veltane::CreditsScreenTestPeer::private_Bold(*credits), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Veltane::CreditsScreenTestPeer::private_Size(*credits), (std::vector<double>{2, 1, 1}));
  // Three lines and two extra spacings of 40 make 200, and with the page height 800; at the
  // default speed of 50 that takes 16 s.
  EXPECT_DOUBLE_EQ(credits->fadeoutTime(), (5 * 40 + 600) / 50.0);
}

// Zero, a negative number and a word all fall back to 50, since a scroll that stood still or ran
// backwards would never reach its end. With no lines that gives 660 / 50 = 13.2 s.
TEST_F(Timelines, CreditsWithASpeedOfZeroOrBelowStillEnd) {
  for (const char* speed : {"0", "-20", "fast"}) {
    Scripts("", std::string("<speed>") + speed + "</speed>");
    auto credits = Veltane::Screens::LoadScreen("credits").Cast<CreditsScreen>();
    EXPECT_DOUBLE_EQ(credits->scrollspeed, 50) << speed;
    EXPECT_DOUBLE_EQ(credits->fadeoutTime(), 13.2) << speed;
  }
}

TEST_F(Timelines, CreditsSwitchOnceMoveAndRemoveThemselves) {
  Scripts("", "<speed>100</speed>");  // f = 6.6 s
  auto game = HollowGame();
  auto credits = Veltane::Screens::LoadScreen("credits").Cast<CreditsScreen>();
  game->credits = credits;
  game->AddView(credits);
  credits->score = ScoreOf(10);  // a high score on an empty table
  credits->Run();
  for (int i = 0; i < 6; ++i) credits->Update(1.1);  // t = 6.6
  EXPECT_EQ(surface->Page(), game);
  // The text starts at the bottom edge, 600, and has risen by 100 x 6.6 = 660, so it stands at
  // -60.
  EXPECT_DOUBLE_EQ(credits->offset, 600 - 660);
  credits->Update(0.1);
  EXPECT_EQ(PageName(), "scores");
  const auto scores = surface->Page().Cast<Veltane::VeltaneScreen>();
  EXPECT_EQ(scores->credits, credits);
  // While the credits still cover the new page it has no cursor. The pointer comes back only when
  // they remove themselves, after f + 2 = 8.6 s.
  EXPECT_FALSE(scores->Cursor());
  EXPECT_EQ(credits->Parent(), scores);
  credits->Update(1.0);
  EXPECT_EQ(surface->Page(), scores);
  credits->Update(1.0);  // t = 8.7, beyond f + 2
  EXPECT_TRUE(scores->Cursor().As<Veltane::Pointer>());
  EXPECT_FALSE(scores->credits);
  EXPECT_FALSE(credits->Parent());
  EXPECT_FALSE(credits->Running());
}

TEST_F(Timelines, CreditsForAResultOutsideTheTableLeadToTheMenu) {
  Scripts("", "<speed>1000</speed>");
  auto game = HollowGame();
  auto credits = Veltane::Screens::LoadScreen("credits").Cast<CreditsScreen>();
  game->AddView(credits);
  credits->score = ScoreOf(0);
  credits->Run();
  // One step of 1 s passes f = 0.66 s but not f + 2, so only the switch is tested here, not the
  // removal.
  credits->Update(1.0);
  EXPECT_EQ(PageName(), "menu");
}

}  // namespace

namespace {

TEST_F(Timelines, ALateFrameStillLeadsTheCreditsOffThePlayScreen) {
  Scripts("", "<speed>1000</speed>");  // f = 0.66 s
  auto game = HollowGame();
  auto credits = Veltane::Screens::LoadScreen("credits").Cast<CreditsScreen>();
  game->AddView(credits);
  credits->score = ScoreOf(0);
  credits->Run();
  credits->Update(5.0);  // the first frame after f is already past f + 2
  EXPECT_EQ(PageName(), "menu");
  // Although the removal time has passed as well, this frame does the switch alone and carries the
  // credits onto the menu. Removing them first would leave the player on the play screen; they go
  // on the next frame.
  EXPECT_EQ(credits->Parent(), surface->Page());
  credits->Update(0.1);
  EXPECT_FALSE(credits->Parent());
  EXPECT_TRUE(surface->Page().Cast<Veltane::VeltaneScreen>()->Cursor());
}

}  // namespace
