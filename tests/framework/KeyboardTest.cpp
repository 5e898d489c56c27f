#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"
#include "framework/system/Keyboard_p.h"
#include "framework/base/System.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/common/XServer.h"

namespace {

// Events go through the application like real input, so the filter sees
// them whichever object they are sent to.
void SendKey(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
  QObject target;
  QKeyEvent e(type, key, mods, QString(), repeat);
  QCoreApplication::sendEvent(&target, &e);
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::Keyboard::Install();
    fw::Keyboard::ResetState();
  }
  void TearDown() override { fw::Keyboard::ResetState(); }
};

TEST_F(KeyboardTest, KeyTableUsesThePlatformCodes) {
  struct Case {
    int key;
    bool keypad;
    int code;
  } cases[] = {
      {Qt::Key_A, false, 0x00},      {Qt::Key_Q, false, 12},        {Qt::Key_Escape, false, 53},
      {Qt::Key_Space, false, 49},    {Qt::Key_Return, false, 36},   {Qt::Key_Left, false, 123},
      {Qt::Key_Up, false, 126},      {Qt::Key_1, false, 0x12},      {Qt::Key_Exclam, false, 0x12},
      {Qt::Key_1, true, 0x53},       {Qt::Key_Enter, true, 0x4C},   {Qt::Key_Control, false, 0x3B},
      {Qt::Key_Shift, false, 0x38},  {Qt::Key_Meta, false, -1},     {Qt::Key_F1, false, 0x7A},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::Keyboard::private_virtual_code(c.key, c.keypad), c.code) << std::hex << c.key;
}

TEST_F(KeyboardTest, PressAndReleaseFollowTheEvents) {
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
  SendKey(QEvent::KeyPress, Qt::Key_Q);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyA));
  // An auto-repeat release does not let go of the held key.
  SendKey(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, true);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
  SendKey(QEvent::KeyRelease, Qt::Key_Q);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
}

TEST_F(KeyboardTest, AKeyReleasedAsAnotherSymbolStillGoesUp) {
  // The same physical key (scan code 16) goes down as 7 and, with Shift
  // pressed meanwhile, comes up as the layout's shifted sign.
  auto send = [](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
    QObject target;
    QKeyEvent e(type, key, mods, 16, 0, 0);
    QCoreApplication::sendEvent(&target, &e);
  };
  send(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(0x1A));
  send(QEvent::KeyRelease, Qt::Key_Slash, Qt::ShiftModifier);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(0x1A));
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(0x2C));
  // Without a scan code the symbol decides, as before.
  SendKey(QEvent::KeyPress, Qt::Key_Q);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
  SendKey(QEvent::KeyRelease, Qt::Key_Q);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
}

TEST_F(KeyboardTest, APressTakenByAShortcutStillCounts) {
  SendKey(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
  SendKey(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
}

TEST_F(KeyboardTest, EachNewPressIsToldOnceAsItArrives) {
  std::vector<int64_t> told;
  bool commandSeen = false;
  const int id = fw::Keyboard::AddPressListener([&](int64_t code) {
    told.push_back(code);
    if (code == fw::Keyboard::kKeyQ) commandSeen = fw::Keyboard::AsyncCommandKey();
  });
  // Control-Q as a shortcut sees it: the override, then the press that
  // goes from widget to parent, all one press; the state already holds it.
  SendKey(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  SendKey(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
  SendKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
  SendKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
  // The window system's repeats of a held key are no new presses.
  SendKey(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier, true);
  SendKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, true);
  SendKey(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(told, (std::vector<int64_t>{fw::Keyboard::kKeyControl, fw::Keyboard::kKeyQ}));
  EXPECT_TRUE(commandSeen);
  // A tap that no poll saw, then a second one: two presses.
  SendKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
  SendKey(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, true);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, true);
  EXPECT_EQ(told.size(), 4u);
  fw::Keyboard::RemovePressListener(id);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, false);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, true);
  EXPECT_EQ(told.size(), 4u);
}

// A modifier's own event can go to a window that no longer takes it (a
// pop-up closing under the keys): the next key's event says what is held.
TEST_F(KeyboardTest, AModifierLostToAnotherWindowIsReadFromTheNextKey) {
  using namespace fw::Keyboard;
  struct Case {
    const char* what;
    int modifierKey;             // pressed first, as its own event, or 0
    Qt::KeyboardModifiers with;  // the modifiers the Q press carries
    bool control, shift, option;
    // A modifier found held this way is a press like any other, told first.
    std::vector<int64_t> told;
  } cases[] = {
      {"Control's press lost", 0, Qt::ControlModifier, true, false, false, {kKeyControl, kKeyQ}},
      {"Control's release lost", Qt::Key_Control, Qt::NoModifier, false, false, false, {kKeyQ}},
      {"Shift's press lost", 0, Qt::ShiftModifier, false, true, false, {kKeyShift, kKeyQ}},
      {"Alt's press lost", 0, Qt::AltModifier, false, false, true, {kKeyOption, kKeyQ}},
      {"Control held, Shift's press lost", Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier, true, true,
       false, {kKeyShift, kKeyQ}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    if (c.modifierKey) SendKey(QEvent::KeyPress, c.modifierKey, Qt::ControlModifier);
    std::vector<int64_t> told;
    bool control = false, shift = false, option = false;
    const int id = AddPressListener([&](int64_t code) {
      told.push_back(code);
      if (code != kKeyQ) return;
      control = AsyncCommandKey();
      shift = AsyncShiftKey();
      option = AsyncOptionKey();
    });
    SendKey(QEvent::KeyPress, Qt::Key_Q, c.with);
    RemovePressListener(id);
    EXPECT_EQ(control, c.control);
    EXPECT_EQ(shift, c.shift);
    EXPECT_EQ(option, c.option);
    EXPECT_EQ(told, c.told);
    SendKey(QEvent::KeyRelease, Qt::Key_Q, c.with);
    EXPECT_EQ(AsyncCommandKey(), c.control) << "the release carries the same modifiers";
  }
}

TEST_F(KeyboardTest, CommandIsTheControlKey) {
  SendKey(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(fw::Keyboard::AsyncCommandKey());
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyCommand));
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyControl));
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(0x36));  // right Command: the toolkit tells no sides apart
  SendKey(QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_FALSE(fw::Keyboard::AsyncCommandKey());
  // The Super key is no stand-in for Command.
  SendKey(QEvent::KeyPress, Qt::Key_Meta, Qt::MetaModifier);
  EXPECT_FALSE(fw::Keyboard::AsyncCommandKey());
}

TEST_F(KeyboardTest, CodesWithoutAKeyReadUp) {
  for (int64_t code : {-1LL, 128LL, 1000LL}) EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(code));
  fw::Keyboard::SimulateKey(5000, true);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyEscape, true);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape));
}

TEST_F(KeyboardTest, MouseButtonAndPosition) {
  QObject target;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 2), QPointF(1, 2), QPointF(30, 40), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &press);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  EXPECT_EQ(fw::Mouse::X(), 30);
  EXPECT_EQ(fw::Mouse::Y(), 40);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 2), QPointF(1, 2), QPointF(31, 41), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &release);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  EXPECT_EQ(fw::Mouse::X(), 31);
}

// Every kind of input is told, real or simulated, with the state already
// taken; a held key's repeats are no input, and a listener removed hears
// nothing more.
TEST_F(KeyboardTest, EveryInputIsToldToTheInputListeners) {
  int told = 0;
  bool downWhenTold = false;
  const int id = fw::Keyboard::AddInputListener([&] {
    ++told;
    downWhenTold = fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape);
  });
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(downWhenTold);
  SendKey(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, true);
  EXPECT_EQ(told, 1);
  SendKey(QEvent::KeyRelease, Qt::Key_Escape);
  QObject target;
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 2), QPointF(1, 2), QPointF(30, 40), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &move);
  EXPECT_EQ(told, 3);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, true);
  fw::Mouse::SimulateButton(true);
  fw::ControlMouse::SimulatePosition(3, 4);
  EXPECT_EQ(told, 6);
  fw::ControlMouse::ClearSimulation();
  fw::Keyboard::RemoveInputListener(id);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, false);
  EXPECT_EQ(told, 6);
}

// A press or release of the left button, delivered to target.
void SendButton(QObject& target, bool press) {
  QMouseEvent e(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(1, 2), QPointF(1, 2),
                QPointF(5, 5), Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &e);
}

void Click(QObject& target) {
  SendButton(target, true);
  SendButton(target, false);
}

// The rest of this turn of the event loop, as a frame timer's return gives it.
void NextTurn() { QCoreApplication::sendPostedEvents(); }

TEST_F(KeyboardTest, AClickBetweenTwoPollsReadsDownForTheRestOfTheTurn) {
  QObject target;
  Click(target);
  // Every poll of the frame sees it (buttons, then the cursor)...
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  // ...and the next frame sees the button up, as for any release.
  NextTurn();
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  NextTurn();
  EXPECT_FALSE(fw::Mouse::ButtonDown());
}

TEST_F(KeyboardTest, APressSeenWhileHeldIsNotKeptAfterItsRelease) {
  QObject target;
  SendButton(target, true);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  SendButton(target, false);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  // A simulated press behaves alike, both ways.
  fw::Mouse::SimulateButton(true);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  fw::Mouse::SimulateButton(false);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  fw::Mouse::SimulateButton(true);
  fw::Mouse::SimulateButton(false);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  NextTurn();
  EXPECT_FALSE(fw::Mouse::ButtonDown());
}

TEST_F(KeyboardTest, AClickLatchedAfterThePollOfATurnWaitsForTheNextPoll) {
  QObject target;
  Click(target);
  ASSERT_TRUE(fw::Mouse::ButtonDown());
  // A second quick click arrives before the first one's turn is over: the
  // first one's release must not take the second with it.
  Click(target);
  NextTurn();
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  NextTurn();
  EXPECT_FALSE(fw::Mouse::ButtonDown());
}

TEST_F(KeyboardTest, ClicksOnMenusAndModalWindowsAreNotKept) {
  QWindow modal;
  modal.setModality(Qt::ApplicationModal);
  Click(modal);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  QWindow popup;
  popup.setFlags(Qt::Popup);
  Click(popup);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  QWindow plain;
  Click(plain);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
}

TEST_F(KeyboardTest, AWindowComingToTheFrontOrLosingTheFocusLetsGoOfKeptPresses) {
  QObject target;
  Click(target);
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  SendKey(QEvent::KeyRelease, Qt::Key_Escape);
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&target, &activate);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape));
  Click(target);
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  SendKey(QEvent::KeyRelease, Qt::Key_Escape);
  fw::Keyboard::ResetState();
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape));
}

// A quick click on a window of the program that was not the active one
// brings it forward: the click is that window's first, not a stray one, and
// the game's buttons must still see it. A click made elsewhere is not.
TEST_F(KeyboardTest, TheClickThatBringsAWindowForwardIsKeptForIt) {
  QWindow clicked, before;
  Click(clicked);
  QEvent deactivate(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(&before, &deactivate);
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&clicked, &activate);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  NextTurn();
  EXPECT_FALSE(fw::Mouse::ButtonDown());

  // The click closed its window (a dialog's button): the window that comes
  // forward next does not get it.
  Click(before);
  QCoreApplication::sendEvent(&before, &deactivate);
  QCoreApplication::sendEvent(&clicked, &activate);
  EXPECT_FALSE(fw::Mouse::ButtonDown());
}

// The window system activates the clicked window a moment after the click,
// and on a loaded machine frames run meanwhile: the cursor's polls in those
// frames must not use the press up before the window's own controls, which
// act only once it is active, have had their turn.
TEST_F(KeyboardTest, AClickOnAWindowNotYetActiveWaitsForItsActivation) {
  QWindow clicked;
  ASSERT_NE(QGuiApplication::focusWindow(), &clicked);
  QEvent activate(QEvent::WindowActivate);
  enum class Seen { BetweenPolls, WhileHeld, WhileHeldAndActivatedBeforeRelease };
  for (const Seen seen : {Seen::BetweenPolls, Seen::WhileHeld, Seen::WhileHeldAndActivatedBeforeRelease}) {
    SCOPED_TRACE(static_cast<int>(seen));
    SendButton(clicked, true);
    if (seen != Seen::BetweenPolls) {
      // The cursor's poll in a frame that ran while the window waited.
      EXPECT_TRUE(fw::Mouse::ButtonDown());
      NextTurn();
    }
    if (seen == Seen::WhileHeldAndActivatedBeforeRelease) {
      QCoreApplication::sendEvent(&clicked, &activate);
      SendButton(clicked, false);
    } else {
      SendButton(clicked, false);
      for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(fw::Mouse::ButtonDown());
        NextTurn();
      }
      QCoreApplication::sendEvent(&clicked, &activate);
    }
    // The window's first turn once active sees the press, the next one not.
    EXPECT_TRUE(fw::Mouse::ButtonDown());
    NextTurn();
    EXPECT_FALSE(fw::Mouse::ButtonDown());
  }

  // An activation that never comes does not hold the button down for good:
  // it is waited for two seconds on the framework's clock.
  double now = 1e9;
  fw::System::SetClock([&] { return now; });
  Click(clicked);
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  now += 1.9e6;
  NextTurn();
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  now += 0.2e6;
  EXPECT_TRUE(fw::Mouse::ButtonDown());
  NextTurn();
  EXPECT_FALSE(fw::Mouse::ButtonDown());
  fw::System::SetClock(nullptr);
}

TEST_F(KeyboardTest, ATapBetweenTwoPollsReadsDownForTheRestOfTheTurn) {
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  SendKey(QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape));
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape));
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyQ));
  NextTurn();
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyEscape));

  // Each key keeps its own tap; a simulated tap is kept as well.
  SendKey(QEvent::KeyPress, Qt::Key_1);
  SendKey(QEvent::KeyRelease, Qt::Key_1);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyTab, true);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyTab, false);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyTab));
  NextTurn();
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyTab));
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(0x12));
  NextTurn();
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(0x12));
}

TEST_F(KeyboardTest, AKeySeenWhileHeldIsNotKeptAfterItsRelease) {
  SendKey(QEvent::KeyPress, Qt::Key_P);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(0x23));
  SendKey(QEvent::KeyRelease, Qt::Key_P);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(0x23));
}

TEST_F(KeyboardTest, ModifierTapsAreNotKept) {
  SendKey(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  SendKey(QEvent::KeyRelease, Qt::Key_Control);
  SendKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  SendKey(QEvent::KeyRelease, Qt::Key_Shift);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyOption, true);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyOption, false);
  EXPECT_FALSE(fw::Keyboard::AsyncCommandKey());
  EXPECT_FALSE(fw::Keyboard::AsyncShiftKey());
  EXPECT_FALSE(fw::Keyboard::AsyncOptionKey());
}

TEST_F(KeyboardTest, KeysTypedIntoAModalWindowAreNotKept) {
  QWindow modal;
  modal.setModality(Qt::ApplicationModal);
  modal.resize(40, 40);
  modal.show();
  ASSERT_TRUE(QGuiApplication::modalWindow());
  SendKey(QEvent::KeyPress, Qt::Key_P);
  SendKey(QEvent::KeyRelease, Qt::Key_P);
  modal.hide();
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(0x23));
  // Once it is gone, the same tap is kept.
  SendKey(QEvent::KeyPress, Qt::Key_P);
  SendKey(QEvent::KeyRelease, Qt::Key_P);
  EXPECT_TRUE(fw::Keyboard::AsyncKeyDown(0x23));
}

TEST_F(KeyboardTest, LosingTheFocusReleasesEverything) {
  SendKey(QEvent::KeyPress, Qt::Key_A);
  fw::Mouse::SimulateButton(true);
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &inactive);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(fw::Keyboard::kKeyA));
  EXPECT_FALSE(fw::Mouse::ButtonDown());
}

// An Alt key held before the program saw any event of it (the press went to
// another window, or came before the program started) is held all the same
// when the window system is asked; the event-fed state cannot know it.
TEST(KeyboardNow, AltHeldIsToldByTheWindowSystem) {
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is needed";
  // The key is pressed on a display of the test's own: tests beside it
  // must not see it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  ASSERT_FALSE(fw::Keyboard::AltKeyHeldNow());
  ASSERT_EQ(QProcess::execute(xdotool, {"keydown", "alt"}), 0);
  EXPECT_TRUE(fw::Keyboard::AltKeyHeldNow());
  ASSERT_EQ(QProcess::execute(xdotool, {"keyup", "alt"}), 0);
  EXPECT_FALSE(fw::Keyboard::AltKeyHeldNow());
}

}  // namespace
