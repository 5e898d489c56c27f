/*
 * Checks a text field with its own undo history, number filters, edit commands and menu rules. A
 * single-line field records each new text as a state, strips line ends from the end of the text
 * and raises Action for them; a multi-line field keeps line ends and leaves undo to the toolkit.
 * The helper Area opens a field and counts its events, and the tests then set texts, send keys or
 * run menu commands and compare text, history and counts. Hooks for the clock, the speaker and the
 * menu bar are static, so the tests that set them clear them at their end.
 */
#include "ui/TextAreaUndo.h"

#include "framework/controls/Clipboard.h"
#include "tests/common/XServer.h"
#include "framework/sound/Speech.h"
#include "framework/base/System.h"
#include "framework/controls/Window.h"

#include "ui/WindowTVX.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An area as a form makes it, opened, counting its events.
struct Area {
  // The handlers set below hold the address of this object, so an Area must stay where it was made
  // and not be copied.
  fw::Ref<TextAreaUndo> area = fw::New<TextAreaUndo>();
  int changes = 0;
  int actions = 0;
  // The text as each TextChange handler found it, which need not be the text that set off the
  // event.
  std::vector<std::string> seen;

  // The mode is set before the text because it decides how line ends are treated. Handlers come
  // after the text, so the starting text is not counted, and opening comes last, which makes that
  // text the first state.
  explicit Area(bool multiLine = false, const std::string& text = "") {
    area->SetMultiLine(multiLine);
    area->SetValue(text);
    area->Events.TextChange = [this] {
      ++changes;
      seen.push_back(area->Value());
    };
    area->Events.Action = [this] { ++actions; };
    area->RaiseOpen();
  }
  // Clears the counters only; the field's text and history stay.
  void Reset() {
    changes = 0;
    actions = 0;
    seen.clear();
  }
  // Lets a->X reach the field while a.X reaches the counters.
  TextAreaUndo* operator->() const { return area.get(); }
};

TEST(TextAreaUndo, SingleLineKeepsTwentyOneStatesAndStepsBack) {
  Area a(false, "abc");
  EXPECT_EQ(a->UndoStates(), std::vector<std::string>{"abc"});
  EXPECT_EQ(a->LastText(), "abc");
  // With a single state there is nothing to go back to, so the command may report either result
  // but must not alter the text.
  EXPECT_FALSE(a->MenuAction("EditUndo") && a->Value() != "abc");

  // "abc" and 25 texts make 26 states, of which the newest 21 are kept: "text 5" to "text 25".
  for (int i = 1; i <= 25; ++i) a->SetValue("text " + std::to_string(i));
  ASSERT_EQ(a->UndoStates().size(), 21u);
  EXPECT_EQ(a->UndoStates().front(), "text 5");
  EXPECT_EQ(a->UndoStates().back(), "text 25");

  a.Reset();
  // Undo drops the newest state and shows the one before it, with the caret at the end. The text
  // put back is not recorded again, or the count would not fall to 20.
  EXPECT_TRUE(a->MenuAction("EditUndo"));
  EXPECT_EQ(a->Value(), "text 24");
  EXPECT_EQ(a->SelectionStart(), 7);
  EXPECT_EQ(a.changes, 1);
  EXPECT_EQ(a->UndoStates().size(), 20u);
  // Of these 30 steps 19 find an earlier state. The rest do nothing, because the last state is
  // kept as the present text.
  for (int i = 0; i < 30; ++i) a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "text 5");
  EXPECT_EQ(a->UndoStates().size(), 1u);
}

// Setting an equal text still raises TextChange, but no state is added, so undo has no step that
// appears to do nothing.
TEST(TextAreaUndo, AnUnchangedTextRecordsNothingButIsReported) {
  Area a(false, "same");
  a->SetValue("same");
  EXPECT_EQ(a->UndoStates().size(), 1u);
  EXPECT_EQ(a.changes, 1);
}

TEST(TextAreaUndo, LineEndingsComeOffTheEndOneLevelAtATime) {
  struct Case {
    std::string typed, after;
    // One change for the typed text and one more for each level taken off; each level also raises
    // Action once.
    int changes, actions;
    std::vector<std::string> history;
  };
  // CR LF counts as one level, so "hello\r\n" needs one step. "abc\n\r" is not such a pair: the CR
  // goes first and then the LF, which makes two. A line end inside the text, as in "ab\ncd",
  // stays.
  const std::vector<Case> cases = {
      {"hello\r\n", "hello", 2, 1, {"", "hello\r\n", "hello"}},
      {"abc\n\r", "abc", 3, 2, {"", "abc\n\r", "abc\n", "abc"}},
      {"abc\r\n\r\n", "abc", 3, 2, {"", "abc\r\n\r\n", "abc\r\n", "abc"}},
      {"ab\ncd", "ab\ncd", 1, 0, {"", "ab\ncd"}},
      {"plain", "plain", 1, 0, {"", "plain"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Area a;
    a->SetValue(c.typed);
    EXPECT_EQ(a->Value(), c.after);
    EXPECT_EQ(a.changes, c.changes);
    EXPECT_EQ(a.actions, c.actions);
    EXPECT_EQ(a->UndoStates(), c.history);
    if (c.actions > 0) {
      EXPECT_EQ(a->SelectionStart(), static_cast<int>(c.after.size()));
    }
    EXPECT_EQ(a->LastText(), c.after);
    // Although several events are raised, every handler finds the finished text, so none of them
    // sees a line end that is about to go.
    for (const auto& s : a.seen) EXPECT_EQ(s, c.after);
  }
}

TEST(TextAreaUndo, ThousandsOfPastedLineEndsAreSafe) {
  Area a;
  // Each line end is a level of its own, so this gives 5000 actions and 5001 changes. Handling
  // that nests one call per level would go 5000 deep here, and the history must stay at its limit
  // of 21.
  a->SetValue("name" + std::string(5000, '\n'));
  EXPECT_EQ(a->Value(), "name");
  EXPECT_EQ(a.actions, 5000);
  EXPECT_EQ(a.changes, 5001);
  EXPECT_EQ(a->UndoStates().size(), 21u);
  EXPECT_EQ(a->UndoStates().back(), "name");
}

TEST(TextAreaUndo, UndoOfATextWithALineEndingLosesItAgain) {
  Area a;
  a->SetValue("abc\r\n");
  // The states are "", "abc\r\n" and "abc". Undo puts back the middle one, whose line end is taken
  // off at once, so the text looks unchanged and a second undo is needed to reach "".
  a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "abc");
  EXPECT_EQ(a->UndoStates().size(), 2u);
  a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "");
}

// Recording is held off while undo puts a text back. That must end even when a handler throws in
// the middle, or later edits would leave no states.
TEST(TextAreaUndo, UndoingIsResetWhenAHandlerThrows) {
  Area a(false, "one");
  a->SetValue("two");
  a->Events.TextChange = [] { throw std::runtime_error("handler"); };
  EXPECT_THROW(a->MenuAction("EditUndo"), std::runtime_error);
  a->Events.TextChange = nullptr;
  // Counted after the failed undo, so the test does not depend on what that undo did to the
  // history.
  const size_t before = a->UndoStates().size();
  a->SetValue("three");
  EXPECT_EQ(a->UndoStates().size(), before + 1) << "recording stopped after the throw";
}

TEST(TextAreaUndo, MultiLineKeepsLineEndingsAndUsesTheToolkitUndo) {
  Area a(true, "first");
  a->SetValue("line\n");
  EXPECT_EQ(a->Value(), "line\n");
  EXPECT_EQ(a.actions, 0);
  EXPECT_EQ(a.changes, 1);
  // In this mode the class keeps neither states nor a last text of its own.
  EXPECT_TRUE(a->UndoStates().empty());
  EXPECT_EQ(a->LastText(), "");
  // The qualified name calls the toolkit's own function, through which the class's handling is
  // reached, as the single-line Return test shows.
  a->fw::TextArea::KeyDown("\r");
  EXPECT_EQ(a.actions, 0);
}

// Either setting alone must stop undo, so the read-only state is lifted before DisableUndo is
// tried.
TEST(TextAreaUndo, ReadOnlyAndDisabledUndoChangeNothing) {
  Area a(false, "x");
  a->SetValue("y");
  a->SetReadOnly(true);
  a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "y");
  a->SetReadOnly(false);
  a->DisableUndo = true;
  a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "y");
}

TEST(TextAreaUndo, ReturnAndEnterRaiseActionInASingleLineArea) {
  Area a(false, "name");
  // The result tells whether the key was swallowed. Return raises Action and is still passed on.
  EXPECT_FALSE(a->fw::TextArea::KeyDown("\r"));
  EXPECT_FALSE(a->fw::TextArea::KeyDown("\x03"));
  EXPECT_EQ(a.actions, 2);
  // The instance's own handler has a say too: its true becomes the result.
  a->Events.KeyDown = [](const std::string& key) { return key == "q"; };
  EXPECT_TRUE(a->fw::TextArea::KeyDown("q"));
}

TEST(TextAreaUndo, KeyFiltersOfTheInputModes) {
  struct Case {
    bool currency, number, decimal, negative;
    std::string text;
    int caret;
    std::string key;
    bool blocked;
  };
  // Number fields take digits, backspace and tab. A point needs the decimal setting and may occur
  // once, so it is refused in "1.5". A minus needs the negative setting and the caret at 0:
  // refused inside "12", accepted before "-1". Currency takes one point without the decimal
  // setting and refuses a minus even where negatives are allowed. With no mode set, any key
  // passes.
  const std::vector<Case> cases = {
      {false, true, false, false, "", 0, "5", false},  {false, true, false, false, "", 0, ".", true},
      {false, true, false, false, "", 0, "-", true},   {false, true, false, false, "", 0, "+", true},
      {false, true, false, false, "", 0, "a", true},   {false, true, false, false, "", 0, " ", true},
      {false, true, false, false, "1", 1, "\b", false}, {false, true, false, false, "1", 1, "\t", false},
      {false, true, false, false, "1", 1, "\x7f", true}, {false, true, false, true, "", 0, "-", false},
      {false, true, false, true, "12", 1, "-", true},  {false, true, false, true, "-1", 0, "-", false},
      {false, true, true, false, "1", 1, ".", false},  {false, true, true, false, "1.5", 3, ".", true},
      {true, false, false, false, "1", 1, ".", false}, {true, false, false, false, "1.2", 3, ".", true},
      {true, false, false, true, "", 0, "-", true},    {true, true, false, true, "", 0, "-", true},
      {false, false, false, false, "", 0, "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " key " + c.key);
    Area a(false, c.text);
    a->CurrencyField = c.currency;
    a->NumberField = c.number;
    a->NumberFieldAllowDecimal = c.decimal;
    a->NumberFieldAllowNegative = c.negative;
    a->SetSelectionStart(c.caret);
    EXPECT_EQ(a->fw::TextArea::KeyDown(c.key), c.blocked);
  }
}

TEST(TextAreaUndo, FocusLossBringsNumbersIntoNormalForm) {
  struct Case {
    bool currency, number, decimal, negative, empty;
    std::string before, after;
    int changes;
  };
  // Currency gets two decimals, so "3.456" becomes "3.46", and it wins when both modes are set.
  // Whole numbers are rounded down: "-3.7" gives "-4" where negatives are allowed, and otherwise
  // loses its sign first and gives "3". Text without a number counts as 0. An empty field stays
  // empty only with the empty setting, which does not spare "abc".
  const std::vector<Case> cases = {
      {true, false, false, false, false, "12", "12.00", 1},
      {true, false, false, false, false, "", "0.00", 1},
      {true, false, false, false, false, "abc", "0.00", 1},
      {true, false, false, false, false, "3.456", "3.46", 1},
      {true, false, false, false, false, "12.00", "12.00", 0},
      {false, true, false, false, false, "3.7", "3", 1},
      {false, true, false, false, false, "-5", "5", 1},
      {false, true, false, false, false, "-3.7", "3", 1},
      {false, true, false, false, false, "12abc", "12", 1},
      {false, true, false, false, false, "", "0", 1},
      {false, true, false, true, false, "-3.7", "-4", 1},
      {false, true, true, false, false, "3.14159", "3.14", 1},
      {false, true, true, false, false, "2.5", "2.5", 0},
      {false, true, true, false, false, "-2.5", "2.5", 1},
      {false, true, false, false, true, "", "", 0},
      {false, true, false, false, true, "0", "0", 0},
      {false, true, false, false, true, "abc", "0", 1},
      {true, true, false, false, false, "7", "7.00", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Area a(false, c.before);
    a->CurrencyField = c.currency;
    a->NumberField = c.number;
    a->NumberFieldAllowDecimal = c.decimal;
    a->NumberFieldAllowNegative = c.negative;
    a->NumberFieldAllowEmpty = c.empty;
    // Clears what the set-up counted, so that changes holds only what the focus loss does. A text
    // already in normal form, such as "12.00", must raise no event.
    a.Reset();
    int lost = 0;
    // Checks the text from inside the handler, because a form reading the field there must get the
    // corrected number.
    a->Events.LostFocus = [&] {
      ++lost;
      EXPECT_EQ(a->Value(), c.after) << "validated before LostFocus";
    };
    a->fw::TextArea::LostFocus();
    EXPECT_EQ(a->Value(), c.after);
    EXPECT_EQ(a.changes, c.changes);
    EXPECT_EQ(lost, 1);
  }
}

TEST(TextAreaUndo, LosingTheFocusDropsTheSelectionUnlessKept) {
  Area a(false, "abcdefghij");
  a->SetSelectionStart(2);
  a->SetSelectionLength(5);
  a->fw::TextArea::LostFocus();
  // Only the length is dropped; the caret stays where the selection began.
  EXPECT_EQ(a->SelectionStart(), 2);
  EXPECT_EQ(a->SelectionLength(), 0);
  a->SetKeepSelectionOnLosingFocus(true);
  a->SetSelectionLength(5);
  a->fw::TextArea::LostFocus();
  EXPECT_EQ(a->SelectionLength(), 5);
  EXPECT_FALSE(a->HasFocus);
}

TEST(TextAreaUndo, DoubleClicksByTheTickCounter) {
  double ticks = 1000;
  // Gives the time in microseconds for a counter of 60 ticks a second. The added half tick puts it
  // in the middle of a tick, so converting back and cutting gives the same tick: 1000.5 becomes
  // 1000.
  fw::System::SetClock([&] { return (ticks + 0.5) * 1e6 / 60.0; });
  Area a;
  int doubles = 0;
  a->Events.DoubleClick = [&](int, int) { ++doubles; };
  a->fw::TextArea::MouseDown(1, 1);
  // 60 ticks apart still makes a double click; the 61 used further down do not.
  ticks += 60;
  a->fw::TextArea::MouseDown(1, 1);
  EXPECT_EQ(doubles, 1);
  // -1 means that no first press is pending. Without it, three quick presses would count as two
  // double clicks.
  EXPECT_EQ(a->LastMouseDownTicks, -1);
  ticks += 1;
  a->fw::TextArea::MouseDown(1, 1);
  EXPECT_EQ(doubles, 1) << "the press after a double click is a first press";
  ticks += 61;
  a->fw::TextArea::MouseDown(1, 1);
  EXPECT_EQ(doubles, 1);
  // A handler that returns true keeps the press to itself: no double click follows although one
  // tick has passed, but the press time is still stored.
  a->Events.MouseDown = [](int, int) { return true; };
  ticks += 1;
  EXPECT_TRUE(a->fw::TextArea::MouseDown(1, 1));
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(a->LastMouseDownTicks, ticks);
  // The clock refers to the local tick counter, so it must be removed before the test returns.
  fw::System::SetClock(nullptr);
}

TEST(TextAreaUndo, StyledSnapshotsRoundTrip) {
  Area a;
  a->SetAllowStyledText(true);
  a->SetValue("centred");
  a->SetParaghraphAlignments({1});
  EXPECT_EQ(a->ParaghraphAlignments(), std::vector<int64_t>{1});
  a->SelectAll();
  a->SetSelBold(true);
  EXPECT_TRUE(a->SelBold());
  // Makes the bold, aligned text the first state, the one the undo below has to bring back with
  // its style.
  a->ResetHistory();
  a->SetSelectionStart(7);
  // Turned off at the caret, so the text added next is not bold and differs in style from the
  // snapshot.
  a->SetSelBold(false);
  a->SetSelectionStart(7);
  a->SetSelectedText(" text");
  a->SetParaghraphAlignments({2});
  EXPECT_EQ(a->Value(), "centred text");
  a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "centred");
  EXPECT_EQ(a->ParaghraphAlignments(), std::vector<int64_t>{1});
  a->SetSelectionStart(0);
  a->SetSelectionLength(3);
  EXPECT_TRUE(a->SelBold()) << "the style came back with the snapshot";
  // With nothing selected the field reports not bold and left, whatever style the text at the
  // caret has.
  a->SetSelectionLength(0);
  EXPECT_FALSE(a->SelBold());
  EXPECT_EQ(a->SelAlignment(), fw::TextAlignment::Left);
}

TEST(TextAreaUndo, ReplacingThroughTheSelection) {
  Area a(false, "Cat cat CAT dog");
  // The search ignores case, so all three spellings are found. "cats" contains "cat" again, so the
  // search must go on behind each replacement or it would not end.
  a->StyleReplaceAll("cat", "cats");
  EXPECT_EQ(a->Value(), "cats cats cats dog");
  a->StyleReplace("DOG", "bird");
  EXPECT_EQ(a->Value(), "cats cats cats bird");
  // An empty search text would match everywhere, so it is ignored.
  a->StyleReplaceAll("", "x");
  EXPECT_EQ(a->Value(), "cats cats cats bird");
  a->SetReadOnly(true);
  a->StyleReplaceAll("cats", "x");
  EXPECT_EQ(a->Value(), "cats cats cats bird");
}

TEST(TextAreaUndo, ReplaceAllByTable) {
  struct Case {
    std::string text, find, replacement, after;
  };
  const std::vector<Case> cases = {
      {"banana", "a", "aa", "baanaanaa"},
      {"xaxbx", "X", "", "ab"},
      {"The cat and the Cat", "dog", "bird", "The cat and the Cat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.find);
    Area a(false, c.text);
    // A selection away from the start, to show whether a search without a hit moves it.
    a->SetSelectionStart(1);
    a->SetSelectionLength(2);
    a->StyleReplaceAll(c.find, c.replacement);
    EXPECT_EQ(a->Value(), c.after);
    if (c.after == c.text) {
      EXPECT_EQ(a->SelectionStart(), 1) << "nothing found leaves the selection";
      EXPECT_EQ(a->SelectionLength(), 2);
    }
  }
}

TEST(TextAreaUndo, ParagraphAlignmentsTravelAsCodes) {
  Area a(true, "left\ncentre\nright\ndefault");
  a->SetAllowStyledText(true);
  ASSERT_EQ(a->ParagraphCount(), 4);
  // One code for each paragraph, in order: 0 left, 1 centre, 2 right and -1 default.
  a->SetParaghraphAlignments({0, 1, 2, -1});
  EXPECT_EQ(a->ParaghraphAlignments(), (std::vector<int64_t>{0, 1, 2, -1}));
  // Fewer codes than paragraphs: the rest keep their alignment.
  a->SetParaghraphAlignments({1, 1});
  EXPECT_EQ(a->ParaghraphAlignments(), (std::vector<int64_t>{1, 1, 2, -1}));
  // An unknown code leaves its paragraph alone; -2 is the default.
  a->SetParaghraphAlignments({7, -2, 7, 7});
  EXPECT_EQ(a->ParaghraphAlignments(), (std::vector<int64_t>{1, -1, 2, -1}));
}

TEST(TextAreaUndo, SavedSelectionComesBack) {
  Area a(false, "abcdef");
  // Nothing has been saved yet, so restoring must leave the caret alone.
  a->RestoreSelectionTVX();
  EXPECT_EQ(a->SelectionStart(), 0);
  a->SetSelectionStart(1);
  a->SetSelectionLength(3);
  a->SaveSelectionTVX();
  a->SelectAll();
  a->RestoreSelectionTVX();
  EXPECT_EQ(a->SelectionStart(), 1);
  EXPECT_EQ(a->SelectionLength(), 3);
}

// The Edit menu's items the fields serve, as the application's bar has them.
fw::Ref<fw::MenuBar> EditBar() {
  // Commands start disabled and submenus enabled, so a command found enabled later was switched on
  // by the code under test. The bar becomes the current one, and the calling test has to clear it
  // again.
  auto bar = fw::New<fw::MenuBar>();
  auto edit = uitest::AddItem(bar, "EditMenu", "&Edit", true);
  for (const char* n : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
    uitest::AddItem(edit, n, n, false);
  }
  auto find = uitest::AddItem(edit, "EditFindSubMenu", "Find", true);
  for (const char* n : {"EditFind", "FindNext", "FindPrevious"}) uitest::AddItem(find, n, n, false);
  auto speech = uitest::AddItem(edit, "EditSpeech", "Speech", true);
  for (const char* n : {"SpeechStartSpeaking", "SpeechStopSpeaking"}) uitest::AddItem(speech, n, n, false);
  fw::MenuBar::SetCurrent(bar);
  return bar;
}

// The name must exist in the current bar, as the item found is used unchecked.
bool On(const char* name) { return fw::MenuBar::Current()->Lookup(name)->Enabled(); }

// Brings the items back to off between checks, so that none is left on from an earlier call.
void AllOff() {
  for (const char* n : {"EditUndo", "EditSelectAll", "EditFind", "FindNext", "FindPrevious", "SpeechStartSpeaking",
                        "SpeechStopSpeaking"}) {
    fw::MenuBar::Current()->Lookup(n)->SetEnabled(false);
  }
}

TEST(TextAreaUndo, EnablesTheEditMenuByItsRules) {
  auto bar = EditBar();
  std::vector<std::string> spoken;
  fw::Speech::SetSpeaker([&](const std::string& t, bool interrupt) {
    EXPECT_TRUE(interrupt);
    spoken.push_back(t);
  });
  Area a(false, "word");
  int mine = 0;
  // Runs inside EnableMenuItems and sees the class's decisions already made. With only one state,
  // undo has to be off.
  a->Events.EnableMenuItems = [&] {
    ++mine;
    EXPECT_FALSE(On("EditUndo")) << "the instance runs after the class's rules";
  };
  AllOff();
  a->EnableMenuItems();
  EXPECT_EQ(mine, 1);
  EXPECT_FALSE(On("EditUndo"));
  EXPECT_TRUE(On("EditSelectAll"));
  EXPECT_TRUE(On("SpeechStartSpeaking"));
  EXPECT_TRUE(On("SpeechStopSpeaking"));
  EXPECT_FALSE(On("EditFind"));

  a->Events.EnableMenuItems = nullptr;
  // A second state gives undo something to return to.
  a->SetValue("words");
  a->SelectAll();
  AllOff();
  a->EnableMenuItems();
  EXPECT_TRUE(On("EditUndo"));
  EXPECT_FALSE(On("EditSelectAll")) << "everything is selected already";

  a->SetSelectionStart(1);
  a->SetSelectionLength(2);
  // Speaks the selection, "or" out of "words", or the whole text when nothing is selected.
  // Stopping is done by speaking a single space that interrupts what is being said.
  a->MenuAction("SpeechStartSpeaking");
  a->SetSelectionLength(0);
  a->MenuAction("SpeechStartSpeaking");
  a->MenuAction("SpeechStopSpeaking");
  EXPECT_EQ(spoken, (std::vector<std::string>{"or", "words", " "}));

  // The find commands belong to multi-line fields, and read-only turns at least EditFind off
  // again.
  Area multi(true, "text");
  AllOff();
  multi->EnableMenuItems();
  EXPECT_TRUE(On("EditFind"));
  EXPECT_TRUE(On("FindNext"));
  EXPECT_TRUE(On("FindPrevious"));
  multi->SetReadOnly(true);
  AllOff();
  multi->EnableMenuItems();
  EXPECT_FALSE(On("EditFind"));
  // The speaker refers to the local list above, so it must not stay installed.
  fw::Speech::SetSpeaker(nullptr);
  fw::MenuBar::SetCurrent(nullptr);
}

TEST(TextAreaUndo, EditCommandsOfASingleLineArea) {
  // The clipboard is the display's: tests beside this one would take it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  Area a(false, "hello world");
  a->SetSelectionStart(0);
  a->SetSelectionLength(6);
  EXPECT_TRUE(a->MenuAction("EditCut"));
  EXPECT_EQ(fw::Clipboard::Text(), "hello ");
  EXPECT_EQ(a->Value(), "world");
  // Position 5 is the end of "world", so the cut text comes back behind it.
  a->SetSelectionStart(5);
  a->MenuAction("EditPaste");
  EXPECT_EQ(a->Value(), "worldhello ");
  a->SelectAll();
  a->MenuAction("EditClear");
  EXPECT_EQ(a->Value(), "");
  a->MenuAction("EditUndo");
  EXPECT_EQ(a->Value(), "worldhello ");
  // A command the field does not know is reported as not handled, which leaves it to others.
  EXPECT_FALSE(a->MenuAction("FileClose"));
}

TEST(TextAreaUndo, TheContextualMenuAndItsCommands) {
  // The clipboard is the display's: tests beside this one would take it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  Area a(false, "abc");
  a->SetValue("abcd");
  a->SetReadOnly(true);
  // Selects "bc". In a read-only field it can be copied but not cut or deleted.
  a->SetSelectionStart(1);
  a->SetSelectionLength(2);
  auto base = fw::New<fw::MenuItem>();
  a->CreatePopup(base);
  std::vector<std::string> captions;
  std::vector<bool> enabled;
  for (int i = 0; i < base->Count(); ++i) {
    captions.push_back(base->Item(i)->Value());
    enabled.push_back(base->Item(i)->Enabled());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All",
                                                 "-", "Speech"}));
  EXPECT_EQ(enabled[0], false);  // read-only: no undo
  EXPECT_EQ(enabled[2], false);  // cut
  EXPECT_EQ(enabled[3], true);   // copy
  EXPECT_EQ(enabled[5], false);  // delete
  EXPECT_EQ(enabled[7], true);   // select all

  // Index 3 is Copy and index 5 Delete in the caption list above, separators counted.
  a->ContextualMenuAction(base->Item(3));
  EXPECT_EQ(fw::Clipboard::Text(), "bc");
  a->ContextualMenuAction(base->Item(5));
  EXPECT_EQ(a->Value(), "abcd") << "read-only: delete does nothing";
  EXPECT_TRUE(a->ContextualMenuAction(nullptr));

  // With undo disabled its item is left out altogether, so the menu starts with the separator.
  a->DisableUndo = true;
  auto second = fw::New<fw::MenuItem>();
  a->CreatePopup(second);
  EXPECT_EQ(second->Item(0)->Value(), "-");
}

TEST(TextAreaUndo, TheToolkitsUndoShortcutAndMenuGoThroughTheHistory) {
  Area a(false, "one");
  a->SetValue("two");
  // The toolkit's own entry steps back through the recorded states. Redo is refused even right
  // after an undo.
  EXPECT_TRUE(a->ContextMenuEntry("edit-undo", true));
  EXPECT_EQ(a->Value(), "one");
  EXPECT_FALSE(a->ContextMenuEntry("edit-undo", false)) << "nothing more to undo";
  EXPECT_FALSE(a->ContextMenuEntry("edit-redo", false));
}

TEST(TextAreaUndo, WindowResetStartsTheHistoryOver) {
  Area a(false, "x");
  a->SetValue("y");
  // Called through the interface rather than the field's class. The history then holds the present
  // text alone, so undo cannot go back past the reset.
  UndoResettableTVX& r = *a.area;
  r.ResetUndoHistory();
  EXPECT_EQ(a->UndoStates(), std::vector<std::string>{"y"});
}

}  // namespace

namespace {

class wndEntryTest final : public WindowTVX {};

TEST(TextAreaUndo, TheEditMenuReachesTheFocusedAreaInItsWindow) {
  auto bar = uitest::InstallTestMenuBar();
  auto edit = bar->Lookup("EditMenu");
  for (const char* n : {"EditUndo", "EditSelectAll"}) uitest::AddItem(edit, n, n, false);
  auto window = fw::New<wndEntryTest>();
  auto area = fw::New<TextAreaUndo>();
  area->SetMultiLine(false);
  area->SetBounds(10, 10, 200, 24);
  window->AddControl(area);
  window->Show("", true);
  ASSERT_TRUE(uitest::WaitFor([&] { return window->Visible(); }));
  // The focus arrives through the display's events, so the test waits for it; menu commands are
  // looked up by the focused control.
  area->SetFocus();
  ASSERT_TRUE(uitest::WaitFor([&] { return area->Focused(); })) << "the area never got the focus";
  EXPECT_TRUE(area->HasFocus);
  area->SetValue("Ada");
  area->SetValue("Ada L");
  // Gets only the window, and must find the focused field in it to apply that field's rules to the
  // bar.
  fw::MenuCommands::EnableMenuItems(window.get());
  EXPECT_TRUE(bar->Lookup("EditUndo")->Enabled());
  EXPECT_TRUE(fw::MenuCommands::DispatchName("EditUndo", window.get()));
  EXPECT_EQ(area->Value(), "Ada");
  window->Close();
  fw::MenuBar::SetCurrent(nullptr);
}

}  // namespace

namespace {

TEST(TextAreaUndo, SpeechIsOffWithoutASpeechService) {
  fw::Speech::SetSpeaker(nullptr);
  // With a real service the items would rightly be enabled, so there is nothing to check on such a
  // system.
  if (fw::Speech::Available()) GTEST_SKIP() << "this system has a speech service";
  auto bar = EditBar();
  Area a(false, "words");
  AllOff();
  a->EnableMenuItems();
  EXPECT_FALSE(On("SpeechStartSpeaking"));
  EXPECT_FALSE(On("SpeechStopSpeaking"));
  auto base = fw::New<fw::MenuItem>();
  a->CreatePopup(base);
  // Speech is the last item of the contextual menu; its two children are the start and stop
  // commands.
  auto speech = base->Item(base->Count() - 1);
  EXPECT_FALSE(speech->Item(0)->Enabled());
  EXPECT_FALSE(speech->Item(1)->Enabled());
  a->MenuAction("SpeechStartSpeaking");  // harmless
  fw::MenuBar::SetCurrent(nullptr);
}

}  // namespace
