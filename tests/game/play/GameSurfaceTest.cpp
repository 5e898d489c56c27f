/*
 * Sends the menu's action words to GameSurface::ButtonClicked and checks what they do to the page
 * on show, the host's hooks and the saved scores. Set-up loads a script of two screens, makes the
 * surface and shows the menu on it, with show and hide handlers that write to a log. Calls to the
 * host are gathered in hooks, and tests that need an answer to a dialog install their own
 * responder. The last test follows a replaced page, which the surface holds until the event loop
 * turns.
 */
#include "game/content/Error.h"
#include "game/play/GameSurface.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"

#include "../screens/ScreensFixture.h"

#include "core/CorePreferences.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/MessageDialog.h"

#include <gtest/gtest.h>

namespace Veltane {
struct GameSurfaceTestPeer {
  [[nodiscard]] static std::size_t private_RetiredCount(const GameSurface& surface) {
    return surface.private_RetiredCount();
  }
};
}  // namespace Veltane

namespace {

class MenuActions : public ScreensTest::ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    // The script has to be loaded before a screen can be looked up by name, and the surface has to
    // exist before it can take a page.
    LoadScreens(R"(<screen><name>menu</name></screen><screen><name>extras</name></screen>)");
    MakeSurface();
    surface->SetPage(Show("menu"));
  }
  void TearDown() override {
    // A responder may hold references to locals of the test body, which are gone by now, so it is
    // removed before anything else can open a dialog.
    fw::SetMessageDialogResponder({});
    ScreensFixture::TearDown();
  }

  // The screen of that name, its show and hide logged.
  fw::Ref<Veltane::VeltaneScreen> Show(const std::string& name) {
    auto screen = Veltane::Screens::LoadScreen(name);
    Logged(screen);
    return screen;
  }
  void Logged(const fw::Ref<Veltane::VeltaneScreen>& screen) {
    // The handlers are stored in the screen itself. Capturing a counted reference would make the
    // screen own itself, and it would never be released; the plain pointer is valid for as long as
    // the handlers exist.
    Veltane::VeltaneScreen* raw = screen.get();
    screen->Show = [this, raw] { log.push_back("show " + raw->Name()); };
    screen->Hide = [this, raw] { log.push_back("hide " + raw->Name()); };
  }

  void AddScore(int64_t points) {
    auto s = fw::New<Veltane::Score>();
    s->Points = points;
    Veltane::Scores::Add(s);
  }

  std::vector<std::string> log;
};

TEST_F(MenuActions, ActionWordsIgnoreCase) {
  for (const char* action : {"settings", "SETTINGS", "Settings"}) surface->ButtonClicked(action);
  // Three spellings give three equal calls, while "finalize" stands once at the front and is not
  // repeated with each click.
  EXPECT_EQ(hooks, (std::vector<std::string>{"finalize", "preferences", "preferences", "preferences"}));
}

TEST_F(MenuActions, QuitStopsThePageBeforeAskingToQuit) {
  const auto page = surface->Page();
  // Starts as true so that the test fails if Quit is never called. The page is read inside the
  // hook because it may be running again once ButtonClicked returns.
  bool runningAtQuit = true;
  Veltane::GameHost::Quit = [&](int code) {
    runningAtQuit = page->Running();
    hooks.push_back("quit " + std::to_string(code));
  };
  surface->ButtonClicked("QUIT");
  EXPECT_FALSE(runningAtQuit);
  EXPECT_EQ(hooks.back(), "quit 0");
}

// The menu's Quit asks the application, which may keep the quit back (an
// open window with a typed report the user goes on editing): the menu then
// goes on.
TEST_F(MenuActions, AQuitKeptBackLeavesTheMenuRunning) {
  const auto page = surface->Page();
  ASSERT_TRUE(page->Running());
  // This hook returns without ending anything, which is how a refused quit looks to the surface.
  Veltane::GameHost::Quit = [&](int code) { hooks.push_back("quit " + std::to_string(code)); };
  surface->ButtonClicked("quit");
  EXPECT_EQ(hooks.back(), "quit 0");
  EXPECT_TRUE(page->Running()) << "the menu stopped for a quit that did not happen";
}

TEST_F(MenuActions, ClearScoresAsksFirst) {
  AddScore(100);
  // Cancelling must leave both the list in memory and its saved form alone, so the saved text is
  // kept for comparison.
  const std::string stored = CorePreferences::GetPrefsStrValue("SavedScores");
  std::string message;
  int64_t icon = -1;
  fw::SetMessageDialogResponder([&](fw::MessageDialog& d) {
    message = d.Message;
    icon = d.IconType;
    EXPECT_EQ(d.ActionButton->Caption, "Clear Scores");
    EXPECT_EQ(d.CancelButton->Caption, "Cancel");
    EXPECT_TRUE(d.CancelButton->Visible);
    return d.CancelButton;
  });
  const auto page = surface->Page();
  surface->ButtonClicked("clear scores");
  EXPECT_EQ(message, "Are you sure you want to clear all high scores?");
  EXPECT_EQ(icon, fw::MessageDialog::IconQuestion);
  EXPECT_EQ(Veltane::Scores::Count(), 1);
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SavedScores"), stored);

  // The second round confirms. The list and the preference must both be emptied, and the menu must
  // remain the page.
  fw::SetMessageDialogResponder([](fw::MessageDialog& d) { return d.ActionButton; });
  surface->ButtonClicked("Clear Scores");
  EXPECT_EQ(Veltane::Scores::Count(), 0);
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SavedScores"), "");
  EXPECT_EQ(surface->Page(), page);
}

TEST_F(MenuActions, AScreenNameShowsANewInstanceEvenOfThePageOnShow) {
  auto extras = Show("extras");
  surface->SetPage(extras);
  // Drops the entries from showing the first two pages, leaving only what the click causes.
  log.clear();
  surface->ButtonClicked("Extras");
  const auto page = surface->Page();
  ASSERT_TRUE(page);
  EXPECT_NE(page.get(), extras.get());
  EXPECT_EQ(page.Cast<Veltane::VeltaneScreen>()->Name(), "extras");
  // There is no "show extras" because the surface loads its own instance, which never went through
  // Logged. Only the old page has handlers that write here.
  EXPECT_EQ(log, (std::vector<std::string>{"hide extras"}));
  EXPECT_FALSE(extras->Running());
  EXPECT_TRUE(page->Running());
}

TEST_F(MenuActions, UnknownAndMisplacedActionsRaise) {
  EXPECT_THROW(surface->ButtonClicked("nowhere"), Veltane::Error);
  EXPECT_THROW(surface->ButtonClicked(""), Veltane::Error);
  // "resume" and "continue" are known words, but they need a page of a kind the menu is not, so
  // the cast fails where an unknown word raises the game's own error.
  EXPECT_THROW(surface->ButtonClicked("resume"), fw::IllegalCastException);
  EXPECT_THROW(surface->ButtonClicked("Continue"), fw::IllegalCastException);
}

TEST_F(MenuActions, AReplacedPageLivesUntilTheEventLoopTurns) {
  // A weak reference lets the test see the page released; a counted one would keep it alive by
  // itself.
  fw::WeakRef<RBGLSprites::SpritePage> old = surface->Page();
  surface->ButtonClicked("extras");
  EXPECT_EQ(Veltane::GameSurfaceTestPeer::private_RetiredCount(*surface), 1u);
  EXPECT_TRUE(old.Value());
  // Turns the event loop until the surface has let go of the page, with a limit so that a page
  // never released fails the test.
  EXPECT_TRUE(fw::Application::RunUntil([&] { return Veltane::GameSurfaceTestPeer::private_RetiredCount(*surface) == 0; }, 10000));
  EXPECT_FALSE(old.Value());
}

}  // namespace
