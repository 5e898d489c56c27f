/*
 * Tests the window that asks for a player's name, by itself and as the game over overlay opens it.
 * AskModal does not return until the window closes, so a test first hands its answer to
 * AnswerWith, whose timer fires inside the window's own event loop, and only then opens the
 * window. The answer fills the field and pushes a button; after AskModal returns, the test looks
 * at the score object, the table and the stored preferences.
 */
#include "game/play/GameScreen.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/wndNewHighScore.h"

#include "ScreensFixture.h"

#include "core/CorePreferences.h"

#include "ui/TextAreaUndo.h"

#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/Screen.h"
#include "framework/system/Timer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Veltane::NewHighScore::AskModal;
using Veltane::NewHighScore::Current;

// The timer and its counters live in the fixture, so the action, which captures this, can use them
// for as long as the test runs.
class NewHighScoreWindow : public ScreensTest::ScreensFixture {
 protected:
  // Answers the window once it is open: the answer runs from a timer of the
  // event loop that the modal window runs. A window still open after ten
  // seconds (never shown, or left open by the answer) is closed, so the
  // test fails instead of waiting for ever.
  void AnswerWith(std::function<void(const fw::Ref<Veltane::wndNewHighScore>&)> answer) {
    timer.SetPeriod(20);
    timer.Action = [this, answer] {
      const auto window = Current();
      // Only firings that find a window open are counted: 500 of them at 20 ms make the ten
      // seconds. Closing the window lets AskModal return, so the test can go on to its checks.
      if (window && ++firingsWhileOpen > 500) {
        ADD_FAILURE() << (answered ? "the window stayed open after its answer" : "the window never showed");
        window->Close();
        return;
      }
      if (window && window->Visible() && answered == 0) {
        ++answered;
        answer(window);
      } else if (!window && answered > 0) {
        return;
      }
      // The timer is armed again only once the answer has returned, so the action does not overlap
      // itself. After the answer it keeps watching until the window is gone.
      timer.SetRunMode(fw::Timer::RunModes::Single);
    };
    timer.SetRunMode(fw::Timer::RunModes::Single);
  }

  static fw::Ref<Veltane::Score> ScoreOf(int64_t points, const std::string& name = "") {
    auto s = fw::New<Veltane::Score>();
    s->Points = points;
    s->Name = name;
    return s;
  }

  fw::Timer timer;
  int answered = 0;
  int firingsWhileOpen = 0;
};

TEST_F(NewHighScoreWindow, AddMeStoresTheNameAsTypedInTheScoreItself) {
  auto score = ScoreOf(700, "old");
  AnswerWith([](const fw::Ref<Veltane::wndNewHighScore>& w) {
    EXPECT_EQ(w->Title(), "New High Score!");
    EXPECT_EQ(w->lblInfo()->Value(), "Enter your name below to join the hall of fame.");
    // The field starts empty although the score already carries the name "old".
    EXPECT_EQ(w->txtName()->Value(), "");
    EXPECT_FALSE(w->txtName()->MultiLine());
    EXPECT_TRUE(w->btnAddMe()->Default());
    EXPECT_FALSE(w->btnAddMe()->Cancel());
    EXPECT_FALSE(w->btnCancel()->Cancel());
    EXPECT_EQ(w->btnCancel()->Caption(), "Cancel");
    EXPECT_EQ(w->btnAddMe()->Caption(), "Add Me!");
    w->txtName()->SetText("  Ann |:, ");
    w->btnAddMe()->Push();
  });
  EXPECT_TRUE(AskModal(score));
  EXPECT_EQ(answered, 1);
  EXPECT_FALSE(Current());
  // Spaces at both ends and the punctuation survive unchanged, both in the score passed in and in
  // its entry in the table.
  EXPECT_EQ(score->Name, "  Ann |:, ");
  ASSERT_EQ(Veltane::Scores::Count(), 1);
  EXPECT_EQ(Veltane::Scores::Entry(0).Name, "  Ann |:, ");
  EXPECT_TRUE(Veltane::Scores::Holds(*score));
}

TEST_F(NewHighScoreWindow, ReturnInTheNameFieldAddsTheScoreOfAWindowCentredOnTheScreen) {
  const fw::ScreenInfo screen = fw::Screens::Screen(0);
  int centreX = 0, centreY = 0;
  auto score = ScoreOf(700);
  AnswerWith([&](const fw::Ref<Veltane::wndNewHighScore>& w) {
    // The position is taken while the window is open, as it has closed by the time AskModal
    // returns.
    centreX = w->Left() + w->Width() / 2;
    centreY = w->Top() + w->Height() / 2;
    w->txtName()->SetText("Zoe");
    QWidget* field = w->txtName()->NativeWidget();
    // If the control hands its focus to an inner widget, that widget handles the keys, so the
    // events go there. sendEvent delivers them directly, without the window having to be active.
    if (field->focusProxy()) field = field->focusProxy();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(field, &release);
  });
  EXPECT_TRUE(AskModal(score));
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(score->Name, "Zoe");
  ASSERT_EQ(Veltane::Scores::Count(), 1);
  // Centred on the screen (a title bar, where there is one, moves the
  // content down by half its height).
  EXPECT_NEAR(centreX, screen.AvailableLeft + screen.AvailableWidth / 2, 2);
  EXPECT_NEAR(centreY, screen.AvailableTop + screen.AvailableHeight / 2, 20);
}

TEST_F(NewHighScoreWindow, CancelChangesNothing) {
  Veltane::Scores::Add(ScoreOf(900, "Bob"));
  const std::string stored = CorePreferences::GetPrefsStrValue("SavedScores");
  auto score = ScoreOf(700, "old");
  AnswerWith([](const fw::Ref<Veltane::wndNewHighScore>& w) {
    w->txtName()->SetText("Ann");
    w->btnCancel()->Push();
  });
  // The result is true for a cancelled window as well: it tells that the window was opened, not
  // that a name was entered.
  EXPECT_TRUE(AskModal(score));
  EXPECT_EQ(score->Name, "old");
  EXPECT_EQ(Veltane::Scores::Count(), 1);
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SavedScores"), stored);
}

TEST_F(NewHighScoreWindow, AnEmptyNameIsAcceptedAndAFullTableIgnoresALowScore) {
  for (int i = 0; i < 10; ++i) Veltane::Scores::Add(ScoreOf(1000));
  const std::string stored = CorePreferences::GetPrefsStrValue("SavedScores");
  auto low = ScoreOf(5, "x");
  AnswerWith([](const fw::Ref<Veltane::wndNewHighScore>& w) { w->btnAddMe()->Push(); });
  EXPECT_TRUE(AskModal(low));
  // The empty name replaces "x" in the score itself even though 5 points do not get into a table
  // of ten 1000s.
  EXPECT_EQ(low->Name, "");
  EXPECT_EQ(Veltane::Scores::Count(), 10);
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SavedScores"), stored);
}

TEST_F(NewHighScoreWindow, NoSecondWindowWhileOneIsOpen) {
  auto first = ScoreOf(700);
  auto second = ScoreOf(800);
  // Starts as true, so the test also fails if the answer never runs.
  bool secondOpened = true;
  AnswerWith([&](const fw::Ref<Veltane::wndNewHighScore>& w) {
    // This call comes from inside the first window's event loop. It has to return false at once,
    // leaving the first window open to be cancelled.
    secondOpened = AskModal(second);
    w->btnCancel()->Push();
  });
  EXPECT_TRUE(AskModal(first));
  EXPECT_FALSE(secondOpened);
  EXPECT_EQ(answered, 1);
}

TEST_F(NewHighScoreWindow, GameOverAsksOnceForAHighScore) {
  LoadScreens(R"(<screen><name>game over</name></screen><screen><name>menu</name></screen>
                 <screen><name>scores</name></screen>)");
  MakeSurface();
  auto game = fw::New<Veltane::GameScreen>();
  for (auto* e : {&game->Show, &game->Hide}) e->Clear();
  game->NextFrame.Clear();
  game->KeyDown.Clear();
  game->PaintOverlay.Clear();
  surface->SetPage(game);
  auto over = Veltane::Screens::LoadScreen("game over").Cast<Veltane::GameOverScreen>();
  game->AddView(over);
  over->Score = ScoreOf(300);
  over->Run();
  // The answer must be waiting before Update, since the first frame opens the window and Update
  // does not return until it closes.
  AnswerWith([](const fw::Ref<Veltane::wndNewHighScore>& w) {
    w->txtName()->SetText("Eve");
    w->btnAddMe()->Push();
  });
  over->Update(0.1);
  EXPECT_TRUE(over->HasRequestedHighScore);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(over->Score->Name, "Eve");
  // Cleared while the overlay still runs: the score qualifies again, but the
  // overlay has asked already.
  Veltane::Scores::Clear();
  over->Update(0.1);
  EXPECT_EQ(answered, 1);
  // The time is now 0.1 + 0.1 + 4.0 = 4.2 s, past the 4 s limit, so the overlay moves on to
  // "scores" even though the table has been cleared.
  over->Update(4.0);
  EXPECT_EQ(surface->Page().Cast<Veltane::VeltaneScreen>()->Name(), "scores");
}

}  // namespace
