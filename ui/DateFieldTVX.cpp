/*
 * Edits a date as three selectable segments inside a text that only code writes. Segment codes are
 * 1 for the year, 2 for the month and 3 for the day; iLastFrameType holds the current one, or 0
 * for none. Clicks, arrow keys, Tab and digits either move that choice or change CurrentDate, and
 * UpdateDateDisplay then rewrites the text in the user's date order, records where each segment
 * lies and selects the current one. While it does so assigningSelection is set, which keeps
 * HandleSelChange from reacting to the field's own changes.
 */
#include "ui/DateFieldTVX.h"

#include "framework/system/Keyboard.h"
#include "framework/base/Text.h"
#include "framework/base/TimeZone.h"
#include "framework/system/UserSettings.h"

#include "core/ExtensionDate.h"

#include "ui/UndoFieldSteps.h"
#include "ui/UndoFieldSupport.h"

#include <algorithm>
#include <cctype>

namespace {

using UndoFieldSupport::FlagScope;

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// The digit count is a minimum: Padded(7, 2) gives "07" and Padded(33, 4) gives "0033", while
// longer numbers are not cut.
std::string Padded(int64_t value, size_t digits) {
  std::string text = std::to_string(value < 0 ? -value : value);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return value < 0 ? "-" + text : text;
}

int64_t WholeValue(const std::string& digits) {
  return static_cast<int64_t>(UndoFieldSupport::Val(digits));
}

bool IsDigitKey(const std::string& key) {
  // The cast matters because isdigit is undefined for negative values, which bytes of non-ASCII
  // text can be where char is signed.
  return key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0])) != 0;
}

// Asks about the first of the month, a day that exists in every month, so the probe date itself is
// valid.
int DaysIn(int year, int month) { return ExtensionDate::DaysInMonth(fw::DateTime(year, month, 1)); }

}  // namespace

DateFieldTVX::DateFieldTVX() {
  // The text always shows the date: only the field's own code writes it.
  SetCodeOnlyText(true);
  // Undoing text on its own would leave it different from CurrentDate, so the undo command does
  // nothing and reports itself unavailable.
  fw::LineEdit::UndoCommand = [] {};
  fw::LineEdit::CanUndoCommand = [] { return false; };
  fw::LineEdit::SelChange = [this] { HandleSelChange(); };
  TextFieldUndo::Events.Open = [this] {
    // The defaults are set before Open is called, so the owner's code there can replace the date
    // or the alignment.
    CurrentDate = fw::DateTime::Now();
    SetReadOnly(false);
    SetAllowTabs(true);
    SetTextAlignment(Alignment::Right);
    UpdateDateDisplay(0);
    Open();
  };
  // -1 selects whichever segment is displayed first; losing the focus passes 0, which clears the
  // selection.
  TextFieldUndo::Events.GotFocus = [this] { UpdateDateDisplay(-1); };
  TextFieldUndo::Events.LostFocus = [this] { UpdateDateDisplay(0); };
  TextFieldUndo::Events.TextChange = [] {};
  TextFieldUndo::Events.MouseDown = [this](int x, int y) {
    HandleMouseDown(x, y);
    return true;
  };
  TextFieldUndo::Events.KeyDown = [this](const std::string& key) { return HandleKey(key); };
}

std::optional<fw::DateTime> DateFieldTVX::GetCurrentDate() const { return CurrentDate; }

// There is no test for an equal date, so each assignment raises DateChanged; a handler that
// assigns unconditionally would call itself without end. An empty date clears the text.
void DateFieldTVX::SetCurrentDate(const std::optional<fw::DateTime>& date) {
  CurrentDate = date;
  DateChanged();
  UpdateDateDisplay(iLastFrameType);
}

void DateFieldTVX::Up() { Step(1); }
void DateFieldTVX::Down() { Step(-1); }

// With no segment current, the field takes the focus and steps the day. If the focus is not
// obtained, UpdateDateDisplay resets the segment to 0 and the range test below ends the step
// without a change.
void DateFieldTVX::Step(int direction) {
  if (!CurrentDate) return;
  if (iLastFrameType == 0) {
    RequestFocus();
    UpdateDateDisplay(3);
  }
  const int64_t code = iLastFrameType;
  if (code < 1 || code > 3) return;
  const int years = code == 1 ? 1 : 0;
  const int months = code == 2 ? 1 : 0;
  const int days = code == 3 ? 1 : 0;
  std::optional<fw::DateTime> next;
  try {
    next = direction > 0 ? CurrentDate->AddInterval(years, months, days)
                         : CurrentDate->SubtractInterval(years, months, days);
  } catch (const fw::RuntimeException&) {
    return;  // beyond the calendar: the date stays
  }
  // The field shows and takes four-digit years only.
  if (next->Year() < kFirstYear || next->Year() > kLastYear) return;
  CurrentDate = next;
  DateChanged();
  UpdateDateDisplay(code);
}

DateFieldTVX::Segment DateFieldTVX::SegmentBounds(int64_t code) const {
  switch (code) {
    case 1: return {iPositionYearStart, iPositionYearLength};
    case 2: return {iPositionMonthStart, iPositionMonthLength};
    case 3: return {iPositionDayStart, iPositionDayLength};
    default: return {};
  }
}

// Reduces the short date pattern to an order of segments and one separator. "d.M.yy" gives the
// order 3, 2, 1 and ".", so 5 March 2024 shows as "05.03.2024": with a pattern, day and month have
// two digits. Without one the result is month, day, year with "/" and no padding.
void DateFieldTVX::ReadFormat() {
  const std::optional<std::string> pattern =
      ShortDatePatternProvider ? ShortDatePatternProvider() : fw::UserSettings::ShortDatePattern();
  char separator = '/';
  if (!pattern) {
    FormatDateSep.assign(1, separator);
    FormatLeadingZeroDay = false;
    FormatLeadingZeroMonth = false;
    FormatDateOrder = {2, 3, 1};
    return;
  }
  FormatLeadingZeroDay = true;
  FormatLeadingZeroMonth = true;
  std::vector<int64_t> order;
  auto add = [&order](int64_t code) {
    // Repeated letters count once, at their first place, so "yyyy" adds a single year.
    if (std::find(order.begin(), order.end(), code) == order.end()) order.push_back(code);
  };
  for (const char ch : *pattern) {
    const char c = fw::AsciiLowercase(ch);
    if (c == 'y') {
      add(1);
    } else if (c == 'm') {
      add(2);
    } else if (c == 'd') {
      add(3);
    } else if (c == '\\' || c == '-' || c == ':' || c == '.' || c == '/' || c == ',') {
      // The last separator in the pattern wins and is used in both gaps.
      separator = c;
    }
  }
  // Adds the parts the pattern lacks, so the order holds each code exactly once; the copy below
  // and the lookup in HandleKey rely on that.
  for (int64_t code = 1; code <= 3; ++code) add(code);
  FormatDateSep.assign(1, separator);
  std::copy(order.begin(), order.end(), FormatDateOrder.begin());
}

// Requests 0 to 3 name a segment, -1 means the first displayed, -2 the next and -3 the previous
// one. The format is read anew at each call, so a changed user setting takes effect at the next
// update.
void DateFieldTVX::UpdateDateDisplay(int64_t request) {
  // Put back on every way out, an error included.
  FlagScope guard(assigningSelection, true);
  if (!CurrentDate) {
    SetValue("");
    return;
  }
  ReadFormat();
  FormatShowCentury = true;
  const std::string texts[4] = {
      "", Padded(CurrentDate->Year(), 4), Padded(CurrentDate->Month(), FormatLeadingZeroMonth ? 2 : 1),
      Padded(CurrentDate->Day(), FormatLeadingZeroDay ? 2 : 1)};
  // The inverse of FormatDateOrder: the display place of each segment code.
  int64_t index[4] = {0, 0, 0, 0};
  std::string text;
  int64_t offset = 0;
  for (size_t i = 0; i < 3; ++i) {
    const int64_t code = FormatDateOrder[i];
    const auto length = static_cast<int64_t>(texts[code].size());
    // For "05.03.2024" the day is recorded at 0 with length 2, the month at 3 with length 2 and
    // the year at 6 with length 4.
    if (code == 1) iPositionYearStart = offset, iPositionYearLength = length;
    if (code == 2) iPositionMonthStart = offset, iPositionMonthLength = length;
    if (code == 3) iPositionDayStart = offset, iPositionDayLength = length;
    index[code] = static_cast<int64_t>(i);
    text += texts[code];
    offset += length;
    if (i < 2) {
      text += FormatDateSep;
      offset += static_cast<int64_t>(FormatDateSep.size());
    }
  }
  // The text goes in before the selection, whose positions refer to the new text.
  SetValue(text);

  int64_t resolved = request;
  const bool current = iLastFrameType >= 1 && iLastFrameType <= 3;
  if (request == -1) {
    resolved = FormatDateOrder[0];
  } else if (request == -2 || request == -3) {
    // Past either end, or with no segment current, the choice stays.
    resolved = iLastFrameType;
    // With the order 2, 3, 1 and the day current, the place is 1: -2 leads to place 2, the year,
    // and -3 to place 0, the month.
    const int64_t place = current ? index[iLastFrameType] + (request == -2 ? 1 : -1) : -1;
    if (place >= 0 && place <= 2) resolved = FormatDateOrder[static_cast<size_t>(place)];
  }
  if (resolved != iLastFrameType) RecentKeys.clear();

  // A segment is current only while the field has the focus; otherwise the selection is emptied
  // and the code falls back to 0.
  if (HasFocus && resolved >= 1 && resolved <= 3) {
    const Segment s = SegmentBounds(resolved);
    SetSelectionStart(static_cast<int>(s.start));
    SetSelectionLength(static_cast<int>(s.length));
    iLastFrameType = resolved;
  } else {
    SetSelectionStart(0);
    SetSelectionLength(0);
    iLastFrameType = HasFocus ? resolved : 0;
  }
}

std::string DateFieldTVX::GetSelectedText() const {
  return fw::Middle(Value(), SelectionStart(), SelectionLength());
}

// In "05.03.2024" position 2 still belongs to the day and 3 starts the month. As the separator is
// one character, there are no gaps between segments, and a position outside them all gives code 0.
DateFieldTVX::Segment DateFieldTVX::SegmentAt(int64_t p, int64_t* code) const {
  // Day, month, year, whatever the display order; the position just after a
  // segment still belongs to it.
  for (const int64_t c : {int64_t{3}, int64_t{2}, int64_t{1}}) {
    const Segment s = SegmentBounds(c);
    if (s.start <= p && p <= s.start + s.length) {
      *code = c;
      return s;
    }
  }
  *code = 0;
  return {};
}

void DateFieldTVX::HandleMouseDown(int x, int y) {
  // Taking the focus selects the first segment through GotFocus, so it must come before the
  // clicked segment is chosen.
  if (!HasFocus) RequestFocus();
  int64_t code = 0;
  (void)SegmentAt(CharacterPosition(x, y), &code);
  UpdateDateDisplay(code);
}

// Widens any caret or selection the user makes to the whole segment around its start: a caret at 4
// in "05.03.2024" selects the month, 3 to 5. Without the focus the selection is emptied instead.
void DateFieldTVX::HandleSelChange() {
  if (assigningSelection) return;
  if (!HasFocus) {
    {
      FlagScope guard(assigningSelection, true);
      SetSelectionStart(0);
      SetSelectionLength(0);
    }
    iLastFrameType = 0;
    return;
  }
  int64_t code = 0;
  const Segment s = SegmentAt(SelectionStart(), &code);
  iLastFrameType = code;
  if (SelectionStart() == s.start && SelectionLength() == s.length) return;
  FlagScope guard(assigningSelection, true);
  SetSelectionStart(static_cast<int>(s.start));
  SetSelectionLength(static_cast<int>(s.length));
}

bool DateFieldTVX::MenuAction(std::string_view name) {
  // The text only changes with the date: every editing command is taken
  // and does nothing. Copy stays the toolkit's.
  if (name == "EditCut" || name == "EditPaste" || name == "EditSelectAll" || name == "EditClear" ||
      name == "EditUndo")
    return true;
  return TextFieldUndo::MenuAction(name);
}

void DateFieldTVX::EnableMenuItems() {
  // The editing commands it takes do nothing here: they stay off, whatever
  // the text view could do.
  for (const char* name : {"EditCut", "EditPaste", "EditClear", "EditUndo"})
    if (auto item = UndoFieldSupport::MenuNamed(name)) item->SetEnabled(false);
  UndoFieldSupport::EnableSelectAllAndSpeech(SelectionLength(), Length());
  // The owner's handler runs last, so it can override the states set here.
  TextFieldUndo::Events.EnableMenuItems();
}

// Returns true when the key is used up and false when it is left to others. Codes 28 to 31 are the
// left, right, up and down arrows; Return, Enter and Escape are passed on.
bool DateFieldTVX::HandleKey(const std::string& key) {
  int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  bool result = true;
  if (code == 9) {
    if (Value().empty()) return false;
    // Tab out of either end leaves the field.
    result = false;
    // Tab becomes an arrow code but keeps a false result for the ends. In the order 2, 3, 1 with
    // the year current, Tab returns false, while the right arrow returns true and stays.
    code = fw::Keyboard::AsyncShiftKey() ? 28 : 29;
  }
  if (code == 3 || code == 13 || code == 27) return false;
  if (iLastFrameType < 1 || iLastFrameType > 3) {
    UpdateDateDisplay(0);
    return true;
  }
  const auto where = std::find(FormatDateOrder.begin(), FormatDateOrder.end(), iLastFrameType);
  const auto place = where - FormatDateOrder.begin();
  switch (code) {
    case 28:
      if (place >= 1) {
        UpdateDateDisplay(-3);
        return true;
      }
      return result;
    case 29:
      if (place <= 1) {
        UpdateDateDisplay(-2);
        return true;
      }
      return result;
    case 30: Up(); return true;
    case 31: Down(); return true;
    default: return TypeDigit(key);
  }
}

// Uses up every key, digit or not, so no other character reaches the text.
bool DateFieldTVX::TypeDigit(const std::string& digit) {
  if (!CurrentDate || !IsDigitKey(digit)) return true;
  RecentKeys.push_back(digit);
  const std::string shown = GetSelectedText();
  const int64_t alone = WholeValue(digit);
  const fw::DateTime& now = *CurrentDate;
  int year = now.Year();
  int month = now.Month();
  int day = now.Day();
  const int64_t segment = iLastFrameType;
  if (segment == 1) {
    // The digit shifts in from the right: the last digits shown and it.
    int64_t v = WholeValue(fw::Right(shown, 3) + digit);
    if (v > kLastYear) v = alone;
    // Year 0 is not a year the field takes: the date stays as it is.
    if (v < kFirstYear) return true;
    year = static_cast<int>(v);
    // Keeps the day valid: 29 February 2024 becomes the 28th when the new year is not a leap year.
    day = std::min(day, DaysIn(year, month));
  } else if (segment == 2) {
    int64_t v = WholeValue(fw::Right(shown, 1) + digit);
    // After "01" a 2 gives 12; after "12" a 5 gives 25, which is too large, so the 5 stands alone.
    // A result of 0 becomes 1.
    if (v > 12) v = alone;
    if (v == 0) v = 1;
    month = static_cast<int>(v);
    // A 4 typed over the month of 31 March gives 30 April.
    day = std::min(day, DaysIn(year, month));
  } else {
    int64_t v = WholeValue(fw::Right(shown, 1) + digit);
    // The limit is that of the current month: in April, "03" and then 1 would be 31, so the day
    // becomes 1.
    if (v > ExtensionDate::DaysInMonth(now)) v = alone;
    if (v == 0) v = 1;
    day = static_cast<int>(v);
  }
  // The time of day is kept down to the second. now refers into CurrentDate, so its values are
  // read into the new date before the assignment replaces them.
  CurrentDate = fw::DateTime(year, month, day, now.Hour(), now.Minute(), now.Second(), 0, fw::TimeZone::Current());
  UpdateDateDisplay(segment);
  // Raised after the display is updated, so a handler finds the text already matching the date.
  DateChanged();
  return true;
}
