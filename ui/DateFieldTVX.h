#pragma once
// A single-line field for one calendar date, shown as year, month and day
// segments in the order and with the separator of the user's short-date
// pattern (leading zeros, four-digit years). The user works on one segment
// at a time: a click, the arrows or Tab choose it, up and down step it, typed
// digits shift into it from the right. The text is never edited otherwise:
// cut, paste, delete, undo and typed letters change nothing, so the text
// always shows the date. Every change of the date raises DateChanged.
//
// Set handlers on Open and DateChanged; the field's inherited Events belong
// to the field itself.

#include "framework/base/DateTime.h"
#include "framework/base/Event.h"

#include "ui/TextFieldUndo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DateFieldTVX : public TextFieldUndo {
 public:
  DateFieldTVX();

  // The user's short-date pattern (nullopt: no locale, month/day/year with
  // "/" and no leading zeros); unset means the desktop's. For tests.
  static inline std::function<std::optional<std::string>()> ShortDatePatternProvider;

  // A copy of the date, or nullopt when the field holds none.
  [[nodiscard]] virtual std::optional<fw::DateTime> GetCurrentDate() const;
  // Stores the date (nullopt empties the field), raises DateChanged, then
  // shows it with the same segment chosen.
  virtual void SetCurrentDate(const std::optional<fw::DateTime>& date);
  // One year, month or day later (or earlier) by the current segment; with
  // none current, asks for the focus and steps the day. A step that would
  // leave the years 1 to 9999 changes nothing.
  virtual void Up();
  virtual void Down();

  bool MenuAction(std::string_view name) override;
  // As the base field, without Undo: the field's history is not the user's.
  void EnableMenuItems() override;

  // Segment codes: 1 year, 2 month, 3 day, 0 none.
  [[nodiscard]] int64_t CurrentSegment() const noexcept { return iLastFrameType; }
  struct Segment {
    int64_t start = 0;
    int64_t length = 0;
  };
  [[nodiscard]] Segment SegmentBounds(int64_t code) const;
  [[nodiscard]] const std::array<int64_t, 3>& DisplayOrder() const noexcept { return FormatDateOrder; }
  [[nodiscard]] const std::string& Separator() const noexcept { return FormatDateSep; }
  [[nodiscard]] const std::vector<std::string>& TypedDigits() const noexcept { return RecentKeys; }

  fw::Event<void()> Open;
  fw::Event<void()> DateChanged;

 protected:
  // Asks for the keyboard focus (tests give it without a window).
  virtual void RequestFocus() { SetFocus(); }
  // Rebuilds the text from the date and makes the segment of the request
  // current: 1 to 3 that segment, -1 the first shown, -2 the next, -3 the
  // previous, anything else none.
  void UpdateDateDisplay(int64_t request);
  [[nodiscard]] std::string GetSelectedText() const;

 private:
  void ReadFormat();
  void Step(int direction);
  bool HandleKey(const std::string& key);
  bool TypeDigit(const std::string& digit);
  void HandleMouseDown(int x, int y);
  void HandleSelChange();
  [[nodiscard]] Segment SegmentAt(int64_t position, int64_t* code) const;

  std::optional<fw::DateTime> CurrentDate;
  int64_t iPositionYearStart = 0;
  int64_t iPositionYearLength = 0;
  int64_t iPositionDayStart = 0;
  int64_t iPositionDayLength = 0;
  int64_t iPositionMonthStart = 0;
  int64_t iPositionMonthLength = 0;
  bool assigningSelection = false;
  int64_t iLastFrameType = 0;
  std::array<int64_t, 3> FormatDateOrder{0, 0, 0};
  std::string FormatDateSep;
  bool FormatLeadingZeroDay = false;
  bool FormatLeadingZeroMonth = false;
  bool FormatShowCentury = false;
  std::vector<std::string> RecentKeys;
};
