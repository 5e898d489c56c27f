/*
 * Drives an undo text field through its setters, menu commands and input events, then reads back
 * its value, history and event counts. A small holder supplies an opened field with counting
 * handlers, so a test can tell one change from several. Some tests also swap process-wide hooks
 * such as the link opener, the clock and the current menu bar. They reset these as their last
 * steps, since the opener and clock lambdas refer to locals of the test.
 */
#include "ui/TextFieldUndo.h"

#include "framework/controls/Clipboard.h"
#include "tests/common/XServer.h"
#include "framework/system/Keyboard.h"
#include "framework/system/ShowURL.h"
#include "framework/sound/Speech.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Field {
  fw::Ref<TextFieldUndo> field = fw::New<TextFieldUndo>();
  int changes = 0;
  int actions = 0;

  // The text goes in before the handlers are attached, so the starting value is not counted, and
  // it becomes the first history entry. The handlers capture this, so a Field must stay where it
  // was built.
  explicit Field(const std::string& text = "") {
    field->SetValue(text);
    field->Events.TextChange = [this] { ++changes; };
    field->Events.Action = [this] { ++actions; };
    field->RaiseOpen();
  }
  TextFieldUndo* operator->() const { return field.get(); }
};

TEST(TextFieldUndo, HistoryOfTwentyOneWholeTextStates) {
  Field f("abc");
  EXPECT_EQ(f->UndoStates(), std::vector<std::string>{"abc"});
  // With one state in the history there is nothing earlier to return to, so the text stays.
  f->MenuAction("EditUndo");
  EXPECT_EQ(f->Value(), "abc");
  f->SetValue("abcd");
  f.changes = 0;
  f->MenuAction("EditUndo");
  EXPECT_EQ(f->Value(), "abc");
  // Undo leaves the caret behind the restored text: "abc" gives 3.
  EXPECT_EQ(f->SelectionStart(), 3);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f->UndoStates().size(), 1u);

  // "abc" plus 25 new values makes 26 states. The limit of 21 drops the oldest five, "abc" and 1
  // to 4, which leaves 5 to 25.
  for (int i = 1; i <= 25; ++i) f->SetValue(std::to_string(i));
  EXPECT_EQ(f->UndoStates().size(), 21u);
  EXPECT_EQ(f->UndoStates().front(), "5");
  int steps = 0;
  // The oldest state is the floor and cannot be undone, so 21 states give 20 steps.
  while (f->CanUndo()) {
    f->MenuAction("EditUndo");
    ++steps;
  }
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(f->Value(), "5");
}

TEST(TextFieldUndo, LineEndingsAndTheirEvents) {
  struct Case {
    std::string pasted, after;
    int changes;
    std::vector<std::string> history;
  };
  // A line ending at the end of the text is stripped in steps, and each step raises its own change
  // and enters the history. "\r\n" goes as one unit, so "abc\r\n" makes two changes. "\n\r" goes
  // as two, so "abc\n\r" passes through "abc\n" and makes three. A break inside the text stays.
  const std::vector<Case> cases = {
      {"abc\r\n", "abc", 2, {"", "abc\r\n", "abc"}},
      {"abc\n\r", "abc", 3, {"", "abc\n\r", "abc\n", "abc"}},
      {"abc\r\n\r\n", "abc", 3, {"", "abc\r\n\r\n", "abc\r\n", "abc"}},
      {"ab\ncd", "ab\ncd", 1, {"", "ab\ncd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pasted);
    Field f;
    f->SetValue(c.pasted);
    EXPECT_EQ(f->Value(), c.after);
    EXPECT_EQ(f.changes, c.changes);
    EXPECT_EQ(f->UndoStates(), c.history);
    EXPECT_EQ(f.actions, 0);
  }
  Field f;
  f->SetValue("abc\r\n");
  // This undo steps back to the "abc\r\n" state, where the ending is stripped again without a new
  // entry. The visible text is therefore unchanged and only the history shrinks, from three states
  // to two.
  f->MenuAction("EditUndo");
  EXPECT_EQ(f->Value(), "abc");
  EXPECT_EQ(f->UndoStates().size(), 2u);
  f->MenuAction("EditUndo");
  EXPECT_EQ(f->Value(), "");

  Field many;
  // One change for the assignment and one for each of the 3000 stripped characters gives 3001.
  many->SetValue("x" + std::string(3000, '\r'));
  EXPECT_EQ(many->Value(), "x");
  EXPECT_EQ(many.changes, 3001);
}

TEST(TextFieldUndo, UndoingIsResetWhenAHandlerThrowsAndReadOnlyUndoesNothing) {
  Field f("a");
  f->SetValue("b");
  f->Events.TextChange = [] { throw std::runtime_error("x"); };
  // The exception leaves in the middle of an undo. If the field still believed it was undoing, the
  // next SetValue would not be recorded.
  EXPECT_THROW(f->MenuAction("EditUndo"), std::runtime_error);
  f->Events.TextChange = nullptr;
  const size_t before = f->UndoStates().size();
  f->SetValue("c");
  EXPECT_EQ(f->UndoStates().size(), before + 1);
  // Earlier states exist at this point, so only the read-only flag can be what keeps "c" in place.
  f->SetReadOnly(true);
  f->MenuAction("EditUndo");
  EXPECT_EQ(f->Value(), "c");
}

TEST(TextFieldUndo, KeysOfTheInputModesAndCaptureEnter) {
  Field f;
  // The qualified name calls the base class's KeyDown directly, without virtual dispatch. A true
  // result means the key was consumed.
  EXPECT_FALSE(f->fw::LineEdit::KeyDown("\r")) << "without CaptureEnterKey Return passes on";
  EXPECT_EQ(f.actions, 0);
  f->CaptureEnterKey = true;
  EXPECT_TRUE(f->fw::LineEdit::KeyDown("\r"));
  EXPECT_TRUE(f->fw::LineEdit::KeyDown("\x03"));
  EXPECT_EQ(f.actions, 2);
  f->Events.Action = nullptr;
  EXPECT_TRUE(f->fw::LineEdit::KeyDown("\r")) << "consumed also without a handler";

  f->NumberField = true;
  f->NumberFieldAllowFirstPlus = true;
  f->SetValue("12");
  // A plus is let through only at position 0. With the caret at 1, behind the first digit, it is
  // swallowed.
  f->SetSelectionStart(0);
  EXPECT_FALSE(f->fw::LineEdit::KeyDown("+"));
  f->SetSelectionStart(1);
  EXPECT_TRUE(f->fw::LineEdit::KeyDown("+"));
  EXPECT_TRUE(f->fw::LineEdit::KeyDown("a"));
  f->Events.KeyDown = [](const std::string& k) { return k == "a"; };
  EXPECT_TRUE(f->fw::LineEdit::KeyDown("a"));
  // A handler that returns false leaves the decision to the field's own filter, which accepts a
  // digit.
  f->Events.KeyDown = [](const std::string&) { return false; };
  EXPECT_FALSE(f->fw::LineEdit::KeyDown("7"));
}

TEST(TextFieldUndo, FocusLossValidatesAndDropsTheSelection) {
  Field f("abcdefgh");
  f->SetSelectionStart(2);
  f->SetSelectionLength(5);
  std::string atLost;
  f->Events.LostFocus = [&] { atLost = f->Value(); };
  f->fw::LineEdit::LostFocus();
  EXPECT_EQ(f->SelectionStart(), 2);
  EXPECT_EQ(f->SelectionLength(), 0);
  f->CurrencyField = true;
  // The LostFocus handler must see the text already rounded, 3.456 as 3.46, so validation has to
  // run before the event.
  f->SetValue("3.456");
  f->fw::LineEdit::LostFocus();
  EXPECT_EQ(atLost, "3.46");
}

TEST(TextFieldUndo, LinkModeOpensOnlyWebAndMailAddresses) {
  std::vector<std::string> opened;
  fw::SetURLOpener([&](const std::string& a) { opened.push_back(a); });
  struct Case {
    std::string text, address;
  };
  const std::vector<Case> cases = {
      {"me@example.org", "mailto:me@example.org"},
      {"https://example.org/x", "https://example.org/x"},
      {"example.org", "http://example.org"},
      {"a b@c://d", "mailto:a%20b@c%3A%2F%2Fd"},
      {"file:///etc/passwd", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    opened.clear();
    auto f = fw::New<TextFieldUndo>();
    f->URLField = true;
    f->SetValue(c.text);
    f->RaiseOpen();
    EXPECT_TRUE(f->Underline());
    f->Events.MouseDown = [](int, int) { return true; };  // the window claims the press
    EXPECT_TRUE(f->fw::LineEdit::MouseDown(1, 1));
    f->fw::LineEdit::MouseUp(1, 1);
    EXPECT_EQ(opened, c.address.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.address});
    EXPECT_EQ(f->TextColor().Blue(), 255);
  }
  auto plain = fw::New<TextFieldUndo>();
  plain->SetValue("example.org");
  plain->RaiseOpen();
  opened.clear();
  EXPECT_FALSE(plain->fw::LineEdit::MouseDown(1, 1)) << "no Command key: not claimed";
  plain->fw::LineEdit::MouseUp(1, 1);
  EXPECT_TRUE(opened.empty());
  fw::SetURLOpener(nullptr);
}

TEST(TextFieldUndo, PasswordModeKeepsFocusRingAndReadOnly) {
  Field f("secret");
  f->SetAllowFocusRing(false);
  f->SetReadOnly(true);
  f->SetPassword1(true);
  EXPECT_TRUE(f->Password1());
  EXPECT_FALSE(f->AllowFocusRing());
  EXPECT_TRUE(f->ReadOnly());
}

TEST(TextFieldUndo, MenuEnablingAndContextCommands) {
  // The clipboard is the display's: tests beside this one would take it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  auto bar = fw::New<fw::MenuBar>();
  auto edit = fw::New<fw::MenuItem>();
  edit->SetName("EditMenu");
  bar->AddMenu(edit);
  for (const char* n : {"EditUndo", "EditSelectAll", "SpeechStartSpeaking", "SpeechStopSpeaking"}) {
    auto item = fw::New<fw::MenuItem>();
    item->SetName(n);
    // Items start disabled with automatic enabling off, so an enabled one can only come from
    // EnableMenuItems.
    item->SetAutoEnabled(false);
    item->SetEnabled(false);
    edit->AddMenu(item);
  }
  fw::MenuBar::SetCurrent(bar);
  fw::Speech::SetSpeaker([](const std::string&, bool) {});
  Field f("one");
  f->EnableMenuItems();
  EXPECT_FALSE(bar->Lookup("EditUndo")->Enabled());
  EXPECT_TRUE(bar->Lookup("EditSelectAll")->Enabled());
  f->SetValue("two");
  f->EnableMenuItems();
  EXPECT_TRUE(bar->Lookup("EditUndo")->Enabled());
  f->SetValue("");
  f->EnableMenuItems();
  EXPECT_FALSE(bar->Lookup("EditSelectAll")->Enabled());

  // A masked field refuses cut and copy; paste still works.
  f->SetValue("hidden");
  f->SetPassword1(true);
  fw::Clipboard::SetText("clip");
  f->SelectAll();
  auto base = fw::New<fw::MenuItem>();
  f->CreatePopup(base);
  EXPECT_FALSE(base->Item(2)->Enabled());
  EXPECT_FALSE(base->Item(3)->Enabled());
  EXPECT_TRUE(base->Item(4)->Enabled());
  // The command is sent although its item is disabled: the refusal must also hold in the action
  // itself, leaving text and clipboard alone.
  f->ContextualMenuAction(base->Item(2));
  EXPECT_EQ(f->Value(), "hidden");
  EXPECT_EQ(fw::Clipboard::Text(), "clip");
  // Everything is still selected from before, so the paste replaces the whole text.
  f->ContextualMenuAction(base->Item(4));
  EXPECT_EQ(f->Value(), "clip");

  // The toolkit's own undo entry goes through the history.
  f->SetPassword1(false);
  EXPECT_TRUE(f->ContextMenuEntry("edit-undo", true));
  EXPECT_EQ(f->Value(), "hidden");
  EXPECT_FALSE(f->ContextMenuEntry("edit-redo", false));
  fw::Speech::SetSpeaker(nullptr);
  fw::MenuBar::SetCurrent(nullptr);
}

TEST(TextFieldUndo, ReplaceAllWithAnEmptySearchDoesNothing) {
  Field f("a-b-a");
  f->StyleReplaceAll("", "x");
  EXPECT_EQ(f->Value(), "a-b-a");
  // The search ignores case, and inserted text is not searched again, otherwise "aa" would keep
  // growing.
  f->StyleReplaceAll("A", "aa");
  EXPECT_EQ(f->Value(), "aa-b-aa");
}

}  // namespace

namespace {

TEST(TextFieldUndo, ACommandPressOnALinkClaimsItAndOpensOnRelease) {
  std::vector<std::string> opened;
  fw::SetURLOpener([&](const std::string& a) { opened.push_back(a); });
  auto f = fw::New<TextFieldUndo>();
  f->URLField = true;
  f->SetValue("example.org/page");
  f->RaiseOpen();
  const int64_t control = fw::Keyboard::kKeyControl;
  fw::Keyboard::SimulateKey(control, true);
  EXPECT_TRUE(f->fw::LineEdit::MouseDown(2, 2));
  EXPECT_EQ(f->TextColor().Red(), 255);
  // The key is let go before the button. The link still opens, so the press alone decides.
  fw::Keyboard::SimulateKey(control, false);
  f->fw::LineEdit::MouseUp(2, 2);
  EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/page"});
  EXPECT_EQ(f->TextColor().Blue(), 255);

  f->SetValue("");
  fw::Keyboard::SimulateKey(control, true);
  EXPECT_FALSE(f->fw::LineEdit::MouseDown(2, 2)) << "an empty link is not claimed";
  // The simulated key is still down here and would leak into later tests.
  fw::Keyboard::ResetState();
  fw::SetURLOpener(nullptr);
}

TEST(TextFieldUndo, DoubleClicksWithinSixtyTicks) {
  double ticks = 500;
  // The clock returns microseconds at 60 ticks a second. The extra half tick keeps the conversion
  // back to whole ticks away from a rounding boundary.
  fw::System::SetClock([&] { return (ticks + 0.5) * 1e6 / 60.0; });
  auto f = fw::New<TextFieldUndo>();
  f->RaiseOpen();
  int doubles = 0;
  f->Events.DoubleClick = [&](int, int) { ++doubles; };
  f->fw::LineEdit::MouseDown(0, 0);
  ticks += 60;
  f->fw::LineEdit::MouseDown(0, 0);
  ticks += 10;
  f->fw::LineEdit::MouseDown(0, 0);
  // The presses fall at ticks 500, 560 and 570. A gap of exactly 60 is too long, so only the last
  // pair counts.
  EXPECT_EQ(doubles, 1);
  fw::System::SetClock(nullptr);
}

}  // namespace
