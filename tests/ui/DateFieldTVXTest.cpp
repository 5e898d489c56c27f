/*
 * Checks a date field's text, date, selection and change events against each other. A static
 * provider supplies the pattern that sets order and separator of the three segments, numbered 1
 * for the year, 2 for the month and 3 for the day, with 0 for none; keys and clicks act on the
 * current segment. The provider is shared by all fields, so each test sets it and leaves it null
 * again. The local Fixture opens a field, gives it a date and then focuses it, in that order.
 */
#include "ui/DateFieldTVX.h"

#include "framework/system/Keyboard.h"
#include "framework/base/TimeZone.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Opens GetSelectedText and UpdateDateDisplay to the tests and answers focus requests itself, so
// no window is needed.
class Field : public DateFieldTVX {
 public:
  // Set to false, it plays a field that asks for the focus and does not get it.
  bool focusable = true;
  using DateFieldTVX::GetSelectedText;
  using DateFieldTVX::UpdateDateDisplay;

 protected:
  // The focus as the toolkit would give it, without a window.
  void RequestFocus() override {
    // Gaining the focus selects the first segment shown, so it is raised only when the field does
    // not have the focus yet.
    if (focusable && !HasFocus) fw::LineEdit::GotFocus();
  }
};

// Installs a pattern for the current scope and removes it at the end. Tests declare it before the
// field, so the pattern is in place when the first text is built. No value stands for a system
// without a locale pattern.
struct Pattern {
  explicit Pattern(std::optional<std::string> p) {
    DateFieldTVX::ShortDatePatternProvider = [p] { return p; };
  }
  ~Pattern() { DateFieldTVX::ShortDatePatternProvider = nullptr; }
};

// The default time is deliberately not midnight, so a test can see that editing the date leaves
// the time of day alone.
fw::DateTime Date(int y, int m, int d, int hh = 10, int mm = 20, int ss = 30) {
  return fw::DateTime(y, m, d, hh, mm, ss, 0, fw::TimeZone::Current());
}

struct Fixture {
  fw::Ref<Field> f = fw::New<Field>();
  int changes = 0;
  explicit Fixture(const fw::DateTime& date, bool focus = true) {
    f->RaiseOpen();
    f->DateChanged = [this] { ++changes; };
    f->SetCurrentDate(date);
    // SetCurrentDate has just raised DateChanged, so the counter starts again from zero and counts
    // only what the test does.
    changes = 0;
    if (focus) f->fw::LineEdit::GotFocus();
  }
  // Returns whether the field took the key; false means that it is left for others, such as focus
  // movement.
  bool Key(const std::string& key) { return f->fw::LineEdit::KeyDown(key); }
  // Gives the date without padding, as in 2024-3-7, or "none" when the field holds no date.
  [[nodiscard]] std::string Ymd() const {
    const auto d = f->GetCurrentDate();
    return d ? std::to_string(d->Year()) + "-" + std::to_string(d->Month()) + "-" + std::to_string(d->Day()) : "none";
  }
  Field* operator->() const { return f.get(); }
};

TEST(DateFieldTVX, PatternsGiveOrderSeparatorAndSegments) {
  struct Case {
    std::optional<std::string> pattern;
    int y, m, d;
    std::string text;
    // Segment numbers from left to right: M/d/yy gives 2, 3, 1. The starts below are offsets from
    // zero, so in 03/07/2024 the month starts at 0, the day at 3 and the year at 6.
    std::array<int64_t, 3> order;
    int64_t yearStart, yearLength, monthStart, monthLength, dayStart, dayLength;
  };
  // With a pattern, day and month always have two digits and the year at least four, however short
  // the pattern: 987 becomes 0987, and 12345 makes a segment of length 5. A part the pattern lacks
  // goes to the end, so MM/yy gives 03/2024/07. Where no usable separator is found, as in yyyyMMdd
  // or d MMM y, a slash is used. Without any locale pattern nothing is padded, so 3/7/2024 has its
  // day at offset 2 with length 1.
  const std::vector<Case> cases = {
      {"M/d/yy", 2024, 3, 7, "03/07/2024", {2, 3, 1}, 6, 4, 0, 2, 3, 2},
      {"dd.MM.yy", 2024, 3, 7, "07.03.2024", {3, 2, 1}, 6, 4, 3, 2, 0, 2},
      {"d.M.yy", 2024, 3, 5, "05.03.2024", {3, 2, 1}, 6, 4, 3, 2, 0, 2},
      {"y-MM-dd", 2024, 3, 7, "2024-03-07", {1, 2, 3}, 0, 4, 5, 2, 8, 2},
      {"yyyyMMdd", 2024, 3, 7, "2024/03/07", {1, 2, 3}, 0, 4, 5, 2, 8, 2},
      {"MM/yy", 2024, 3, 7, "03/2024/07", {2, 1, 3}, 3, 4, 0, 2, 8, 2},
      {"", 2024, 3, 7, "2024/03/07", {1, 2, 3}, 0, 4, 5, 2, 8, 2},
      {"d.M-y", 2024, 3, 7, "07-03-2024", {3, 2, 1}, 6, 4, 3, 2, 0, 2},
      {"D/M/Y", 2024, 3, 7, "07/03/2024", {3, 2, 1}, 6, 4, 3, 2, 0, 2},
      {"d MMM y", 2024, 3, 7, "07/03/2024", {3, 2, 1}, 6, 4, 3, 2, 0, 2},
      {std::nullopt, 2024, 3, 7, "3/7/2024", {2, 3, 1}, 4, 4, 0, 1, 2, 1},
      {std::nullopt, 2024, 11, 14, "11/14/2024", {2, 3, 1}, 6, 4, 0, 2, 3, 2},
      {"dd.MM.yy", 987, 3, 7, "07.03.0987", {3, 2, 1}, 6, 4, 3, 2, 0, 2},
      {"dd.MM.yy", 12345, 3, 7, "07.03.12345", {3, 2, 1}, 6, 5, 3, 2, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern.value_or("(no locale)") + " " + c.text);
    Pattern p(c.pattern);
    Fixture fx(Date(c.y, c.m, c.d), false);
    EXPECT_EQ(fx->Value(), c.text);
    EXPECT_EQ(fx->DisplayOrder(), c.order);
    EXPECT_EQ(fx->SegmentBounds(1).start, c.yearStart);
    EXPECT_EQ(fx->SegmentBounds(1).length, c.yearLength);
    EXPECT_EQ(fx->SegmentBounds(2).start, c.monthStart);
    EXPECT_EQ(fx->SegmentBounds(2).length, c.monthLength);
    EXPECT_EQ(fx->SegmentBounds(3).start, c.dayStart);
    EXPECT_EQ(fx->SegmentBounds(3).length, c.dayLength);
    EXPECT_EQ(fx->CurrentSegment(), 0) << "without the focus no segment is current";
    EXPECT_EQ(fx->SelectionLength(), 0);
  }
}

TEST(DateFieldTVX, OpeningShowsTodayWithNothingChosen) {
  Pattern p("dd.MM.yy");
  auto f = fw::New<Field>();
  int changes = 0;
  int opens = 0;
  f->DateChanged = [&] { ++changes; };
  f->Open = [&] { ++opens; };
  f->RaiseOpen();
  const fw::DateTime today = fw::DateTime::Now();
  ASSERT_TRUE(f->GetCurrentDate());
  EXPECT_EQ(f->GetCurrentDate()->Day(), today.Day());
  // Two digits, two digits and four with two separators make ten characters for any present-day
  // date.
  EXPECT_EQ(f->Value().size(), 10u);
  EXPECT_EQ(f->CurrentSegment(), 0);
  EXPECT_EQ(f->TextAlignment(), fw::LineEdit::Alignment::Right);
  EXPECT_TRUE(f->AllowTabs());
  // Filling in today's date on opening is not a change by the user, so DateChanged stays silent
  // while Open is raised once.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(opens, 1);
}

TEST(DateFieldTVX, SelectionStaysOnWholeSegments) {
  Pattern p("dd.MM.yy");
  Fixture fx(Date(2024, 3, 5), false);
  fx->fw::LineEdit::GotFocus();
  EXPECT_EQ(fx->CurrentSegment(), 3) << "the first segment shown";
  EXPECT_EQ(fx->GetSelectedText(), "05");

  struct Case {
    int start, length;
    int64_t segment;
    std::string selected;
  };
  // 05.03.2024: day 0-2, month 3-5, year 6-10; the position after a segment
  // is still its own.
  const std::vector<Case> cases = {{7, 0, 1, "2024"}, {4, 5, 2, "03"},  {2, 0, 3, "05"},
                                   {3, 0, 2, "03"},   {10, 0, 1, "2024"}, {0, 10, 3, "05"}};
  for (const auto& c : cases) {
    // A selection made by the user, not by the field.
    fx->SetSelectionStart(c.start);
    // The start decides the segment, and the length is ignored: start 4 with length 5 reaches into
    // the year but selects only 03, and selecting the whole text gives the day.
    fx->SetSelectionLength(c.length);
    EXPECT_EQ(fx->CurrentSegment(), c.segment) << c.start;
    EXPECT_EQ(fx->GetSelectedText(), c.selected) << c.start;
  }

  // Losing the focus leaves no segment current and puts the caret at 0 with nothing selected; text
  // and date are not touched.
  fx->fw::LineEdit::LostFocus();
  EXPECT_EQ(fx->CurrentSegment(), 0);
  EXPECT_EQ(fx->SelectionLength(), 0);
  EXPECT_EQ(fx->SelectionStart(), 0);
  fx->SetSelectionStart(4);
  EXPECT_EQ(fx->SelectionStart(), 0) << "without the focus the caret goes home";
  EXPECT_EQ(fx->Value(), "05.03.2024");
}

TEST(DateFieldTVX, AClickTakesTheFocusAndChoosesTheSegmentUnderIt) {
  Pattern p("dd.MM.yy");
  Fixture fx(Date(2024, 3, 5), false);
  // The field needs a size before pixel positions can be turned into characters.
  fx->SetBounds(0, 0, 200, 24);
  // Where the toolkit lays out the month's second digit (position 4).
  int x = -1;
  // The pixel is searched for, because character widths depend on the font in use.
  for (int probe = 0; probe < 200 && x < 0; ++probe)
    if (fx->CharacterPosition(probe, 12) == 4) x = probe;
  ASSERT_GE(x, 0);
  EXPECT_TRUE(fx->fw::LineEdit::MouseDown(x, 12)) << "the click is the field's";
  EXPECT_TRUE(fx->HasFocus);
  // Focus alone would have selected the day, the first segment shown, so a current month proves
  // that the click's position is applied after the focus is taken.
  EXPECT_EQ(fx->CurrentSegment(), 2);
  EXPECT_EQ(fx->GetSelectedText(), "03");
  int doubles = 0;
  fx->TextFieldUndo::Events.DoubleClick = [&](int, int) { ++doubles; };
  // A second press at the same spot follows at once, which would otherwise count as a double
  // click.
  fx->fw::LineEdit::MouseDown(x, 12);
  EXPECT_EQ(doubles, 0) << "a date field never raises DoubleClick";
}

TEST(DateFieldTVX, EditingCommandsAndUndoLeaveTextAndDate) {
  Pattern p("dd.MM.yy");
  Fixture fx(Date(2024, 3, 5));
  // The day goes from 5 to 1, because 51 is no day and the digit then stands alone, and with the
  // next key to 15.
  fx.Key("1");
  fx.Key("5");
  ASSERT_EQ(fx->Value(), "15.03.2024");
  fx.changes = 0;
  // The field reports these commands as handled although they do nothing. If they reached the
  // ordinary text editing, the text could change without the date.
  for (const char* command : {"EditCut", "EditPaste", "EditSelectAll", "EditClear", "EditUndo"})
    EXPECT_TRUE(fx->MenuAction(command)) << command;
  fx->fw::LineEdit::UndoCommand();
  for (const std::string key : {"\b", "\x7f", "a", " ", "."}) EXPECT_TRUE(fx.Key(key));
  EXPECT_EQ(fx->Value(), "15.03.2024");
  EXPECT_EQ(fx.Ymd(), "2024-3-15") << "the date and the text stay in step";
  EXPECT_EQ(fx->GetSelectedText(), "15");
  EXPECT_EQ(fx.changes, 0);
}

TEST(DateFieldTVX, DigitsShiftIntoTheSegment) {
  // A digit is put behind the segment's value and the front digits drop off. From 2024, typing 1
  // gives 0241, then 9, 8 and 7 give 2419, 4198 and 1987. If a month or day becomes impossible
  // that way, the digit counts alone: 31 in April ends as 1. A month of 0 becomes 1. A day too
  // large for the new month or year is cut to its last day, so March 31 with month 4 gives April
  // 30.
  struct Case {
    int64_t segment;
    fw::DateTime start;
    std::string digits;
    std::vector<std::string> dates;  // after each digit
  };
  const std::vector<Case> cases = {
      {2, Date(2024, 5, 5), "12", {"2024-1-5", "2024-12-5"}},
      {2, Date(2024, 12, 5), "0", {"2024-1-5"}},
      {2, Date(2024, 3, 31), "4", {"2024-4-30"}},
      {2, Date(2023, 3, 31), "2", {"2023-2-28"}},
      {3, Date(2024, 4, 15), "30", {"2024-4-3", "2024-4-30"}},
      {3, Date(2024, 4, 15), "31", {"2024-4-3", "2024-4-1"}},
      {3, Date(2024, 2, 11), "1", {"2024-2-11"}},
      {3, Date(2024, 2, 2), "9", {"2024-2-29"}},
      {1, Date(2024, 6, 1), "1987", {"241-6-1", "2419-6-1", "4198-6-1", "1987-6-1"}},
      {1, Date(2024, 2, 29), "5", {"245-2-28"}},
  };
  Pattern p("dd.MM.yy");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.segment) + " " + c.digits);
    Fixture fx(c.start);
    // Passing a segment number rebuilds the text and makes that segment current.
    fx->UpdateDateDisplay(c.segment);
    std::vector<std::string> seen;
    for (const char d : c.digits) {
      EXPECT_TRUE(fx.Key(std::string(1, d)));
      seen.push_back(fx.Ymd());
      EXPECT_EQ(fx->CurrentSegment(), c.segment) << "the segment stays current";
    }
    EXPECT_EQ(seen, c.dates);
    // One event per digit, even when the date stays the same: typing 1 on day 11 gives 11 again
    // and still counts.
    EXPECT_EQ(fx.changes, static_cast<int>(c.digits.size()));
    const auto now = *fx->GetCurrentDate();
    EXPECT_EQ(now.Hour(), 10);
    EXPECT_EQ(now.Second(), 30);
  }
}

TEST(DateFieldTVX, YearZeroIsRefusedAndStepsStayWithinFourDigits) {
  Pattern p("dd.MM.yy");
  Fixture fx(Date(2000, 1, 1));
  fx->UpdateDateDisplay(1);
  // The key is reported as handled although the year is refused, so no stray zero gets into the
  // text.
  for (const char d : std::string("0000")) EXPECT_TRUE(fx.Key(std::string(1, d)));
  // 2000 -> 0 is refused; each zero keeps the year as it was.
  EXPECT_EQ(fx.Ymd(), "2000-1-1");
  EXPECT_EQ(fx->Value(), "01.01.2000");

  // From the last day of 9999 a step of either the day or the year would need five digits, so both
  // leave the date alone.
  fx->SetCurrentDate(Date(9999, 12, 31));
  fx.changes = 0;
  fx->UpdateDateDisplay(3);
  fx->Up();
  fx->UpdateDateDisplay(1);
  fx->Up();
  EXPECT_EQ(fx.Ymd(), "9999-12-31");
  fx->SetCurrentDate(Date(1, 1, 1));
  // SetCurrentDate raised an event again, so the counter is reset; the year is still the current
  // segment, and Down would lead to year 0.
  fx.changes = 0;
  fx->Down();
  EXPECT_EQ(fx.Ymd(), "1-1-1");
  EXPECT_EQ(fx.changes, 0);
}

TEST(DateFieldTVX, SteppingAcrossMonthEndsAndLeapYears) {
  struct Case {
    int64_t segment;
    fw::DateTime start;
    int direction;
    std::string result;
  };
  // Steps carry over: a day moves into the next month or year, and a month step from December
  // reaches January of the next year. Where the target month is shorter, the day is cut to its
  // end: January 31 plus a month is February 29 in 2024, and February 29 plus a year is February
  // 28.
  const std::vector<Case> cases = {
      {3, Date(2024, 1, 31), 1, "2024-2-1"},   {3, Date(2024, 3, 1), -1, "2024-2-29"},
      {3, Date(2023, 3, 1), -1, "2023-2-28"},  {3, Date(2024, 12, 31), 1, "2025-1-1"},
      {3, Date(2024, 1, 1), -1, "2023-12-31"}, {2, Date(2024, 12, 15), 1, "2025-1-15"},
      {2, Date(2024, 1, 15), -1, "2023-12-15"}, {2, Date(2024, 1, 31), 1, "2024-2-29"},
      {1, Date(2024, 2, 29), 1, "2025-2-28"},  {1, Date(2024, 6, 1), -1, "2023-6-1"},
  };
  Pattern p("dd.MM.yy");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Fixture fx(c.start);
    fx->UpdateDateDisplay(c.segment);
    std::string textDuringEvent;
    // This replaces the fixture's handler, so it has to do the counting as well.
    fx->DateChanged = [&] {
      ++fx.changes;
      textDuringEvent = fx->Value();
    };
    EXPECT_TRUE(fx.Key(c.direction > 0 ? "\x1e" : "\x1f"));
    EXPECT_EQ(fx.Ymd(), c.result);
    EXPECT_EQ(fx.changes, 1);
    // During the event the field still shows the old text, so a handler cannot take the new date
    // from Value.
    EXPECT_NE(textDuringEvent, fx->Value()) << "the text follows after the event";
    EXPECT_EQ(fx->CurrentSegment(), c.segment);
    EXPECT_EQ(fx->GetCurrentDate()->Hour(), 10);
  }

  // Ten days up, one event each.
  Fixture ten(Date(2024, 3, 14));
  ten->UpdateDateDisplay(3);
  for (int i = 0; i < 10; ++i) ten->Up();
  EXPECT_EQ(ten.Ymd(), "2024-3-24");
  EXPECT_EQ(ten.changes, 10);

  // With no segment current, Up takes the focus and steps the day.
  Fixture idle(Date(2024, 3, 14), false);
  // Taking the focus makes the day current, as the first segment of this pattern, and the same
  // call then steps it from 14 to 15.
  idle->Up();
  EXPECT_EQ(idle.Ymd(), "2024-3-15");
  EXPECT_EQ(idle->CurrentSegment(), 3);
  Fixture unfocusable(Date(2024, 3, 14), false);
  unfocusable->focusable = false;
  // Without the focus no segment becomes current, so there is nothing to step and no event is
  // raised.
  unfocusable->Down();
  EXPECT_EQ(unfocusable.Ymd(), "2024-3-14");
  EXPECT_EQ(unfocusable.changes, 0);
}

TEST(DateFieldTVX, TabArrowsAndEntryKeysAtTheEnds) {
  struct Case {
    std::string key;
    bool shift;
    int64_t from;
    bool handled;
    int64_t to;
  };
  // Order day, month, year.
  const std::vector<Case> cases = {
      {"\t", false, 3, true, 2},   {"\t", false, 2, true, 1},   {"\t", false, 1, false, 1},
      {"\t", true, 1, true, 2},    {"\t", true, 3, false, 3},   {"\x1c", false, 3, true, 3},
      {"\x1d", false, 1, true, 1}, {"\x1d", false, 3, true, 2}, {"\x1c", false, 1, true, 2},
      {"\r", false, 2, false, 2},  {"\x03", false, 2, false, 2}, {"\x1b", false, 2, false, 2},
  };
  Pattern p("dd.MM.yy");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.key[0])) + (c.shift ? " shift" : "") + " from " +
                 std::to_string(c.from));
    Fixture fx(Date(2024, 3, 5));
    fx->UpdateDateDisplay(c.from);
    fw::Keyboard::SimulateKey(fw::Keyboard::kKeyShift, c.shift);
    EXPECT_EQ(fx.Key(c.key), c.handled);
    // The simulated Shift state is shared by the whole process, so it is released before the next
    // case.
    fw::Keyboard::SimulateKey(fw::Keyboard::kKeyShift, false);
    EXPECT_EQ(fx->CurrentSegment(), c.to);
    EXPECT_EQ(fx.changes, 0);
  }

  Fixture none(Date(2024, 3, 5));
  // Segment 0 leaves the field focused with nothing current, a state in which even Tab does not
  // get out.
  none->UpdateDateDisplay(0);
  EXPECT_TRUE(none.Key("\t")) << "no segment: every key but the entry keys is taken";
  EXPECT_EQ(none->CurrentSegment(), 0);
  EXPECT_FALSE(none.Key("\r"));

  Fixture empty(Date(2024, 3, 5));
  empty->SetCurrentDate(std::nullopt);
  EXPECT_EQ(empty->Value(), "");
  // Without a date, Tab is let through, unlike with a date and no segment. Digits are still taken
  // but have nothing to act on, and neither they nor Up create a date.
  EXPECT_FALSE(empty.Key("\t"));
  EXPECT_TRUE(empty.Key("4"));
  empty->Up();
  EXPECT_EQ(empty.Ymd(), "none");
  EXPECT_EQ(empty.changes, 1) << "only the SetCurrentDate";
}

TEST(DateFieldTVX, SetCurrentDateKeepsTheSegmentAndCopies) {
  Pattern p("M/d/yy");
  Fixture fx(Date(2024, 3, 7));
  EXPECT_EQ(fx->CurrentSegment(), 2);
  // A negative number does not name a segment: here -2 selects the day, the second one shown,
  // while segment 2 is the month.
  fx->UpdateDateDisplay(-2);
  EXPECT_EQ(fx->GetSelectedText(), "07");
  std::string textDuringEvent;
  fx->DateChanged = [&] {
    ++fx.changes;
    textDuringEvent = fx->Value();
  };
  fx->SetCurrentDate(Date(2025, 11, 30));
  // The event comes before the text is rebuilt, so the handler still sees the old date there.
  EXPECT_EQ(textDuringEvent, "03/07/2024");
  EXPECT_EQ(fx->Value(), "11/30/2025");
  // The day stays current across the new date, and its selection now covers 30.
  EXPECT_EQ(fx->GetSelectedText(), "30");
  fx->SetCurrentDate(Date(2025, 11, 30));
  EXPECT_EQ(fx.changes, 2) << "raised also for the same date";
}

TEST(DateFieldTVX, TheSelectionGuardIsResetWhenTheRebuildFails) {
  Fixture fx(Date(2024, 3, 5));
  // The provider is asked for the pattern while the text is being rebuilt, so throwing here
  // interrupts UpdateDateDisplay halfway.
  DateFieldTVX::ShortDatePatternProvider = []() -> std::optional<std::string> {
    throw std::runtime_error("no pattern today");
  };
  EXPECT_THROW(fx->UpdateDateDisplay(1), std::runtime_error);
  DateFieldTVX::ShortDatePatternProvider = [] { return std::optional<std::string>("dd.MM.yy"); };
  fx->UpdateDateDisplay(3);
  // Position 7 of 05.03.2024 lies in the year. If the guard that makes the field ignore its own
  // selection changes were still set after the exception, this change would be ignored and the day
  // would stay current.
  fx->SetSelectionStart(7);
  EXPECT_EQ(fx->CurrentSegment(), 1) << "selection changes are heard again";
  EXPECT_EQ(fx->GetSelectedText(), "2024");
  // No Pattern object is used in this test, so the shared provider has to be cleared by hand.
  DateFieldTVX::ShortDatePatternProvider = nullptr;
}

}  // namespace
