#pragma once
// The framework's date and time: an instant (seconds since 1970-01-01 00:00:00
// GMT plus nanoseconds) read through a time zone as civil calendar fields.
// The calendar is our own proleptic Gregorian one: year 0 exists (it is 1 BC)
// and negative years count further back, so dates never depend on the C
// library's range. A DateTime is a small immutable value; copies are cheap
// and share the zone's rules.

#include "framework/base/TimeZone.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fw {

class DateTime final {
 public:
  // 1970-01-01 00:00:00 GMT.
  DateTime();
  // The instant `secondsFrom1970` after 1970-01-01 00:00:00 GMT, fraction
  // kept to the nanosecond, read in `zone`.
  explicit DateTime(double secondsFrom1970, TimeZone zone = TimeZone::Current());
  // A wall-clock reading in `zone`. Throws InvalidArgumentException for an
  // impossible field (month 13, 30 February, hour 24, a negative second, ...).
  // A reading that a clock change skips or repeats resolves as
  // TimeZone::SecondsFromGMTForLocal describes.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
           int nanosecond = 0, TimeZone zone = TimeZone::Current());
  // The same instant read in another zone.
  DateTime(const DateTime& other, TimeZone zone);

  DateTime(const DateTime&) = default;
  DateTime& operator=(const DateTime&) = default;

  // The current instant in the current zone, or in `zone`, from the wall
  // clock.
  [[nodiscard]] static DateTime Now();
  [[nodiscard]] static DateTime Now(TimeZone zone);
  // Replaces the wall clock behind Now: tests set the date and time this
  // way, as System::SetClock sets the clock that measures time. An empty
  // function puts the system's clock back.
  using WallClock = std::function<DateTime()>;
  static void SetWallClock(WallClock clock);

  // Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" and ISO 8601
  // ("YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional "Z", "+hh:mm", "+hhmm" or
  // "+hh"; "YYYYMMDDTHHMMSS" basic form too). A text without an offset is a
  // wall-clock reading in `zone`; one with an offset keeps that offset as a
  // fixed zone. Throws InvalidArgumentException for anything else.
  [[nodiscard]] static DateTime FromString(std::string_view text,
                                           TimeZone zone = TimeZone::Current());

  [[nodiscard]] int Year() const noexcept { return year_; }
  [[nodiscard]] int Month() const noexcept { return month_; }
  [[nodiscard]] int Day() const noexcept { return day_; }
  [[nodiscard]] int Hour() const noexcept { return hour_; }
  [[nodiscard]] int Minute() const noexcept { return minute_; }
  [[nodiscard]] int Second() const noexcept { return second_; }
  [[nodiscard]] int Nanosecond() const noexcept { return nanosecond_; }
  // 1 = Sunday ... 7 = Saturday.
  [[nodiscard]] int DayOfWeek() const noexcept;
  // 1 = 1 January.
  [[nodiscard]] int DayOfYear() const noexcept;
  // Weeks start on Sunday; week 1 is the one holding 1 January.
  [[nodiscard]] int WeekOfYear() const noexcept;

  [[nodiscard]] const TimeZone& Timezone() const noexcept { return zone_; }
  // This date's offset from GMT, in seconds east and in hours east.
  [[nodiscard]] int SecondsFromGMT() const noexcept { return offset_; }
  [[nodiscard]] double GMTOffset() const noexcept { return offset_ / 3600.0; }

  // Seconds since 1970-01-01 00:00:00 GMT, fraction included.
  [[nodiscard]] double SecondsFrom1970() const noexcept;
  // Whole seconds since 1970-01-01 00:00:00 GMT (floor) and the nanoseconds
  // beyond them, for exact arithmetic.
  [[nodiscard]] int64_t WholeSecondsFrom1970() const noexcept { return seconds_; }
  // The legacy count: wall-clock seconds in this date's zone since
  // 1904-01-01 00:00:00, fraction included.
  [[nodiscard]] double TotalSeconds() const noexcept;

  // A calendar interval later (or earlier): years and months move the
  // calendar fields, a day that no longer exists in the target month
  // becomes that month's last day; days move the wall-clock date (so one
  // day across a clock change keeps the time of day); hours and smaller
  // move the instant. Throws InvalidArgumentException when the result lies
  // outside the years the calendar can hold.
  [[nodiscard]] DateTime AddInterval(int years, int months = 0, int days = 0, int hours = 0,
                                     int minutes = 0, int seconds = 0, int nanoseconds = 0) const;
  [[nodiscard]] DateTime SubtractInterval(int years, int months = 0, int days = 0, int hours = 0,
                                          int minutes = 0, int seconds = 0,
                                          int nanoseconds = 0) const;
  // The instant `seconds` later (earlier when negative), same zone.
  [[nodiscard]] DateTime AddSeconds(double seconds) const;

  // "YYYY-MM-DD".
  [[nodiscard]] std::string SQLDate() const;
  // "YYYY-MM-DD HH:MM:SS".
  [[nodiscard]] std::string SQLDateTime() const;
  // "YYYY-MM-DDTHH:MM:SS" then the fraction when there is one, then "Z" or
  // "+hh:mm" / "-hh:mm".
  [[nodiscard]] std::string ISO8601() const;
  // The framework's plain text of a date: the SQLDateTime form.
  [[nodiscard]] std::string ToString() const { return SQLDateTime(); }
  // Readable text in the user's locale, date and time each in a style
  // (None leaves that half out).
  enum class FormatStyles { None, Short, Medium, Long, Full };
  [[nodiscard]] std::string ToString(FormatStyles dateStyle, FormatStyles timeStyle) const;

  // Equal and ordered by the instant alone, whatever the zones.
  friend bool operator==(const DateTime& a, const DateTime& b) noexcept {
    return a.seconds_ == b.seconds_ && a.nanosecond_ == b.nanosecond_;
  }
  friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) noexcept {
    if (auto c = a.seconds_ <=> b.seconds_; c != 0) return c;
    return a.nanosecond_ <=> b.nanosecond_;
  }

 private:
  DateTime(int64_t seconds, int32_t nanoseconds, TimeZone zone);
  void ComputeFields();

  int64_t seconds_ = 0;     // floor of the instant, seconds since 1970 GMT
  int32_t nanosecond_ = 0;  // 0 ... 999'999'999 beyond seconds_
  int32_t offset_ = 0;      // seconds east of GMT at this instant
  int32_t year_ = 1970;
  int8_t month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0;
  TimeZone zone_;
};

}  // namespace fw
