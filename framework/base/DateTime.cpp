/*
 * Turns instants into calendar fields and back, does date arithmetic, and writes and reads dates
 * as text. An instant is a whole second plus nanoseconds counted from 1970 GMT; the zone gives an
 * offset, and the day-number helpers turn the shifted seconds into year, month and day. The
 * constructors that take arguments end in ComputeFields, so the cached fields agree with the
 * instant and zone. Arithmetic works on the fields or the instant and then builds a new DateTime,
 * which repeats the range check. FromString only splits the text and leaves most field checks to
 * the wall-clock constructor.
 */
#include "framework/base/DateTime.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"
#include "framework/base/TimeZone_p.h"

namespace fw {

// ---------------------------------------------------------------------------
// Civil calendar. Days are counted from 1970-01-01 in the proleptic Gregorian
// calendar, with year 0 and negative years, using 400-year eras so that the
// arithmetic stays exact for any year we accept.
namespace {

constexpr int kMinYear = -999'999;
constexpr int kMaxYear = 999'999;
constexpr int64_t kSecondsPerDay = 86'400;
// 1904-01-01 to 1970-01-01, the legacy epoch's distance from ours.
constexpr int64_t kSeconds1904To1970 = 2'082'844'800;

// Rounds towards negative infinity where C++ division truncates towards zero. FloorDiv(-1, 86'400)
// is -1, so the second before 1970 belongs to the day before; plain division would put it on day
// 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table directly.
int DaysInMonthOf(int64_t y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Counts years from 1 March, which puts the leap day last and keeps it out of the month formula.
// For 1970-01-01 the year becomes 1969: era 4, yoe 369, doy 306, doe 135'080, and 584'388 +
// 135'080 - 719'468 = 0.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;                                   // [0, 399]
  // March to July, like August to December, spans 153 days in five months; the integer division
  // spreads the 30s and 31s correctly.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // [0, 146096]
  // 400 Gregorian years hold 146'097 days, and 719'468 days separate 0000-03-01 from 1970-01-01.
  return era * 146'097 + doe - 719'468;
}

struct Civil {
  int64_t year;
  int month;
  int day;
};

// The inverse of DaysFromCivil, using the same shift and the same March-based year.
Civil CivilFromDays(int64_t z) {
  z += 719'468;
  const int64_t era = FloorDiv(z, 146'097);
  const int64_t doe = z - era * 146'097;                                    // [0, 146096]
  // Leap days are taken out before dividing by 365. On the last day of an era, 146'096 - 100 + 4 -
  // 1 = 145'999 gives year 399; without the correction it would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);              // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                   // [0, 11]
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous year, so they get the one back.
  return {yoe + era * 400 + (m <= 2), m, d};
}

// The instants our calendar can hold, as whole seconds since 1970 GMT, with a
// day's margin so that any zone offset stays inside.
const int64_t kMinSeconds = DaysFromCivil(kMinYear, 1, 1) * kSecondsPerDay + kSecondsPerDay;
const int64_t kMaxSeconds = DaysFromCivil(kMaxYear, 12, 31) * kSecondsPerDay - kSecondsPerDay;

void CheckRange(int64_t seconds) {
  if (seconds < kMinSeconds || seconds > kMaxSeconds)
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
}

// The sign stays outside the width, so Pad(-5, 4) is "-0005". Longer numbers are not cut.
std::string Pad(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}


}  // namespace

// ---------------------------------------------------------------------------
// DateTime

DateTime::DateTime() : zone_(TimeZone::GMT()) {}

// Expects nanoseconds already brought into 0 to 999'999'999; only the seconds are checked, so
// callers carry any excess first.
DateTime::DateTime(int64_t seconds, int32_t nanoseconds, TimeZone zone)
    : seconds_(seconds), nanosecond_(nanoseconds), zone_(std::move(zone)) {
  CheckRange(seconds_);
  ComputeFields();
}

DateTime::DateTime(double secondsFrom1970, TimeZone zone) : zone_(std::move(zone)) {
  // Checked before the cast below, because converting a double that does not fit an int64_t is
  // undefined.
  if (!std::isfinite(secondsFrom1970) || secondsFrom1970 < double(kMinSeconds) ||
      secondsFrom1970 > double(kMaxSeconds))
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
  // Floor keeps the fraction non-negative: -0.25 becomes second -1 plus 750'000'000 nanoseconds.
  const double whole = std::floor(secondsFrom1970);
  seconds_ = int64_t(whole);
  auto ns = int64_t(std::llround((secondsFrom1970 - whole) * 1e9));
  // Rounding can reach a full second, as a fraction of 0.9999999999 does, and that must carry to
  // keep nanosecond_ in its range.
  if (ns >= 1'000'000'000) {
    ++seconds_;
    ns -= 1'000'000'000;
  }
  nanosecond_ = int32_t(ns);
  ComputeFields();
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int nanosecond,
                   TimeZone zone)
    : zone_(std::move(zone)) {
  if (year < kMinYear || year > kMaxYear)
    throw InvalidArgumentException("Year " + std::to_string(year) + " is out of range.");
  if (month < 1 || month > 12)
    throw InvalidArgumentException("Month " + std::to_string(month) + " does not exist.");
  // Relies on the month check above, since DaysInMonthOf indexes its table by month.
  if (day < 1 || day > DaysInMonthOf(year, month))
    throw InvalidArgumentException("Day " + std::to_string(day) + " does not exist in " +
                                   Pad(year, 4) + "-" + Pad(month, 2) + ".");
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      nanosecond < 0 || nanosecond > 999'999'999)
    throw InvalidArgumentException("The time of day " + std::to_string(hour) + ":" +
                                   std::to_string(minute) + ":" + std::to_string(second) +
                                   " is not valid.");
  // The reading counted as if it were GMT. Subtracting the zone's offset gives the instant: 12:00
  // in a zone 3600 seconds east is 11:00 GMT.
  const int64_t local =
      DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  seconds_ = local - zone_.SecondsFromGMTForLocal(local);
  nanosecond_ = nanosecond;
  CheckRange(seconds_);
  // The fields are derived again from the instant instead of copied from the arguments, so a
  // reading that the clock skips shows up as a time that exists in the zone.
  ComputeFields();
}

DateTime::DateTime(const DateTime& other, TimeZone zone)
    : DateTime(other.seconds_, other.nanosecond_, std::move(zone)) {}

// Needs seconds_ and zone_ set beforehand. Flooring keeps secondOfDay within 0 to 86'399 before
// 1970 too: in GMT, -1 gives day -1 and second 86'399, which is 1969-12-31 23:59:59.
void DateTime::ComputeFields() {
  offset_ = zone_.SecondsFromGMT(seconds_);
  const int64_t local = seconds_ + offset_;
  const int64_t days = FloorDiv(local, kSecondsPerDay);
  const int64_t secondOfDay = local - days * kSecondsPerDay;
  const Civil c = CivilFromDays(days);
  year_ = int32_t(c.year);
  month_ = int8_t(c.month);
  day_ = int8_t(c.day);
  hour_ = int8_t(secondOfDay / 3600);
  minute_ = int8_t(secondOfDay / 60 % 60);
  second_ = int8_t(secondOfDay % 60);
}

namespace {

// The one slot shared by SetWallClock and Now. Being a local static, it is built on first use, so
// it is ready even for a call made during static initialization.
DateTime::WallClock& WallClockSlot() {
  static DateTime::WallClock clock;
  return clock;
}

}  // namespace

void DateTime::SetWallClock(WallClock clock) { WallClockSlot() = std::move(clock); }

DateTime DateTime::Now() { return Now(TimeZone::Current()); }

DateTime DateTime::Now(TimeZone zone) {
  // An empty function tests false and falls through to the system clock. From a replacement only
  // the instant is taken; its zone gives way to the requested one.
  if (const WallClock& clock = WallClockSlot()) return DateTime(clock(), std::move(zone));
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  // Floor keeps the nanosecond part non-negative if the system clock stands before 1970.
  const int64_t s = FloorDiv(ns, 1'000'000'000);
  return DateTime(s, int32_t(ns - s * 1'000'000'000), std::move(zone));
}

int DateTime::DayOfWeek() const noexcept {
  // 1970-01-01 was a Thursday, day 5 when Sunday is day 1.
  const int64_t days = DaysFromCivil(year_, month_, day_);
  // Flooring makes the remainder work for earlier dates as well: day -5 gives -1 + 7 = 6, plus 1
  // is 7, a Saturday.
  return int((days + 4) - FloorDiv(days + 4, 7) * 7) + 1;
}

// Subtracting day numbers takes leap years into account by itself: 1 March is day 61 in a leap
// year and day 60 otherwise.
int DateTime::DayOfYear() const noexcept {
  return int(DaysFromCivil(year_, month_, day_) - DaysFromCivil(year_, 1, 1)) + 1;
}

int DateTime::WeekOfYear() const noexcept {
  const int64_t jan1 = DaysFromCivil(year_, 1, 1);
  const int jan1Weekday = int((jan1 + 4) - FloorDiv(jan1 + 4, 7) * 7);  // 0 = Sunday
  // The days of the first week that precede 1 January are added as padding. With 1 January on a
  // Thursday (4), 3 January gives 6 / 7 + 1 = week 1 and Sunday the 4th gives 7 / 7 + 1 = week 2.
  return (DayOfYear() - 1 + jan1Weekday) / 7 + 1;
}

double DateTime::SecondsFrom1970() const noexcept {
  // A double cannot hold every nanosecond at this size: beyond 2^30 seconds its steps are about
  // 0.24 microseconds.
  return double(seconds_) + nanosecond_ / 1e9;
}

// The offset is part of the sum, so two dates that compare equal can differ here when their zones
// do.
double DateTime::TotalSeconds() const noexcept {
  return double(seconds_ + offset_ + kSeconds1904To1970) + nanosecond_ / 1e9;
}

// The parts apply in a set order: months, then days, then elapsed time. Because the day is cut to
// the month's length, going forward and back may not return to the start: 31 January plus and then
// minus a month ends on the 28th or 29th.
DateTime DateTime::AddInterval(int years, int months, int days, int hours, int minutes,
                               int seconds, int nanoseconds) const {
  // Years and months move the calendar month, keeping the day where the
  // target month has it and its last day otherwise (31 January plus a month
  // is the last day of February).
  const int64_t monthIndex = int64_t(year_) * 12 + (month_ - 1) + int64_t(years) * 12 + months;
  // Flooring borrows from the year when months go negative: January 2023 less two months is index
  // 24'274, giving year 2022, remainder 10, so November.
  const int64_t year = FloorDiv(monthIndex, 12);
  const int month = int(monthIndex - year * 12) + 1;
  if (year < kMinYear || year > kMaxYear)
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
  const int day = std::min<int>(day_, DaysInMonthOf(year, month));
  // Days move the date on the wall calendar, so "a day later" keeps the time
  // of day across a change to or from summer time.
  int64_t local = (DaysFromCivil(year, month, day) + days) * kSecondsPerDay + hour_ * 3600 +
                  minute_ * 60 + second_;
  if (local < kMinSeconds || local > kMaxSeconds)
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
  // The offset is looked up for the new date; offset_ belongs to the old one and may differ across
  // a clock change.
  int64_t instant = local - zone_.SecondsFromGMTForLocal(local);
  // Hours and smaller are elapsed time.
  instant += int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds;
  int64_t ns = int64_t(nanosecond_) + nanoseconds;
  // Carries or borrows whole seconds: 0 plus -1 nanosecond takes one second off the instant and
  // leaves 999'999'999.
  instant += FloorDiv(ns, 1'000'000'000);
  ns -= FloorDiv(ns, 1'000'000'000) * 1'000'000'000;
  return DateTime(instant, int32_t(ns), zone_);
}

DateTime DateTime::SubtractInterval(int years, int months, int days, int hours, int minutes,
                                    int seconds, int nanoseconds) const {
  // Negating in 64 bits keeps INT_MIN from overflowing; values that no longer
  // fit an int are far outside the calendar anyway.
  auto neg = [](int v) {
    const int64_t n = -int64_t(v);
    if (n > std::numeric_limits<int>::max())
      throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
    return int(n);
  };
  // Runs in AddInterval's order with the signs turned, so it does not exactly undo an AddInterval
  // that shortened the day.
  return AddInterval(neg(years), neg(months), neg(days), neg(hours), neg(minutes), neg(seconds),
                     neg(nanoseconds));
}

DateTime DateTime::AddSeconds(double seconds) const {
  if (!std::isfinite(seconds))
    throw InvalidArgumentException("The number of seconds to add is not a number.");
  const double whole = std::floor(seconds);
  // A step longer than the whole calendar cannot land inside it, and stopping here keeps the cast
  // below within int64_t.
  if (std::fabs(whole) > double(kMaxSeconds - kMinSeconds))
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
  int64_t s = seconds_ + int64_t(whole);
  // The fraction left by floor is not negative, so -0.25 goes back a full second and adds
  // 750'000'000 nanoseconds; the next lines carry any overflow.
  int64_t ns = nanosecond_ + std::llround((seconds - whole) * 1e9);
  s += FloorDiv(ns, 1'000'000'000);
  ns -= FloorDiv(ns, 1'000'000'000) * 1'000'000'000;
  return DateTime(s, int32_t(ns), zone_);
}

std::string DateTime::SQLDate() const {
  return Pad(year_, 4) + "-" + Pad(month_, 2) + "-" + Pad(day_, 2);
}

std::string DateTime::SQLDateTime() const {
  return SQLDate() + " " + Pad(hour_, 2) + ":" + Pad(minute_, 2) + ":" + Pad(second_, 2);
}

std::string DateTime::ISO8601() const {
  std::string text =
      SQLDate() + "T" + Pad(hour_, 2) + ":" + Pad(minute_, 2) + ":" + Pad(second_, 2);
  if (nanosecond_ != 0) {
    // Padding to nine digits keeps the leading zeros that carry the place value: 5'000'000 becomes
    // "005000000" and then "005". The trimming stops because the value is not zero.
    std::string fraction = Pad(nanosecond_, 9);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  // "Z" depends on the offset at this instant, so any zone that stands at zero then gets it, not
  // just GMT.
  text += offset_ == 0 ? "Z" : OffsetText(offset_);
  return text;
}

std::string DateTime::ToString(FormatStyles dateStyle, FormatStyles timeStyle) const {
  const QLocale locale;
  QStringList parts;
  if (dateStyle != FormatStyles::None) {
    // Medium, Long and Full start from the same long pattern and are told apart by the edits
    // below.
    QString format = locale.dateFormat(dateStyle == FormatStyles::Short ? QLocale::ShortFormat
                                                                         : QLocale::LongFormat);
    // The locale knows a short and a long date; the medium one is the long
    // one with an abbreviated month, and only the full one names the weekday.
    if (dateStyle == FormatStyles::Medium || dateStyle == FormatStyles::Long)
      format.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
    if (dateStyle == FormatStyles::Medium)
      format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Qt's calendar has no year 0: its year -1 is our year 0.
    const QDate date(year_ <= 0 ? year_ - 1 : year_, month_, day_);
    // Trimming drops the space left behind when the weekday stood at the end of the pattern.
    parts << locale.toString(date, format.trimmed());
  }
  if (timeStyle != FormatStyles::None) {
    QString format = locale.timeFormat(timeStyle == FormatStyles::Short ? QLocale::ShortFormat
                                                                         : QLocale::LongFormat);
    // A bare time knows no zone, so the zone's name is added from ours.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
    QString text = locale.toString(QTime(hour_, minute_, second_), format.trimmed());
    // The abbreviation is asked for at this instant, as a zone can use another one in summer.
    if (timeStyle == FormatStyles::Long || timeStyle == FormatStyles::Full)
      text += QLatin1Char(' ') + detail::ToQString(zone_.Abbreviation(seconds_));
    parts << text;
  }
  return detail::ToStdString(parts.join(QLatin1Char(' ')));
}

// ---------------------------------------------------------------------------
// Reading dates from text.
namespace {

// A cursor over text it does not own. A Take or Number that fails leaves the position where it
// was, so FromString can try one form and then another.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  [[nodiscard]] bool AtEnd() const { return pos_ == text_.size(); }
  // The '\0' at the end lets Take fail there without a test of its own.
  [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  [[nodiscard]] std::string_view Rest() const { return text_.substr(pos_); }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Between minDigits and maxDigits decimal digits.
  std::optional<int64_t> Number(int minDigits, int maxDigits) {
    // Reading stops at maxDigits and leaves further digits for the next call. The callers ask for
    // nine at most, so value cannot overflow.
    size_t start = pos_;
    int64_t value = 0;
    while (!AtEnd() && int(pos_ - start) < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text_[pos_])))
      value = value * 10 + (text_[pos_++] - '0');
    if (int(pos_ - start) < minDigits) {
      pos_ = start;
      return std::nullopt;
    }
    return value;
  }
  size_t Position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Callers pass the untrimmed text, so the message quotes the input as given. As this does not
// return, they may dereference the optional they have just tested.
[[noreturn]] void NotADate(std::string_view text) {
  throw InvalidArgumentException("\"" + std::string(text) + "\" is not a date.");
}

}  // namespace

DateTime DateTime::FromString(std::string_view text, TimeZone zone) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
    trimmed.remove_prefix(1);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
    trimmed.remove_suffix(1);
  Scanner s(trimmed);

  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanosecond = 0;
  bool basic = false;
  const bool negativeYear = s.Take('-');
  // Basic form: eight digits of date, then "T" and six digits of time.
  if (auto digits = s.Number(8, 8); digits && (s.AtEnd() || s.Peek() == 'T' || s.Peek() == 't')) {
    basic = true;
    year = *digits / 10'000;
    month = *digits / 100 % 100;
    day = *digits % 100;
  } else {
    Scanner again(trimmed);
    // Starts over from the front, because eight digits may have been consumed before the character
    // after them ruled out the basic form. The minus sign is taken again; negativeYear already
    // remembers it.
    s = again;
    s.Take('-');
    auto y = s.Number(4, 7);
    if (!y || !s.Take('-')) NotADate(text);
    auto m = s.Number(1, 2);
    if (!m || !s.Take('-')) NotADate(text);
    auto d = s.Number(1, 2);
    if (!d) NotADate(text);
    year = *y;
    month = *m;
    day = *d;
  }
  if (negativeYear) year = -year;

  std::optional<int> offset;
  if (!s.AtEnd()) {
    if (!s.Take('T') && !s.Take('t')) {
      // The basic form accepts only "T" before the time; the dashed form also takes one or more
      // spaces.
      if (basic || !s.Take(' ')) NotADate(text);
      while (s.Take(' ')) {
      }
    }
    if (basic) {
      auto hms = s.Number(6, 6);
      if (!hms) NotADate(text);
      hour = *hms / 10'000;
      minute = *hms / 100 % 100;
      second = *hms % 100;
    } else {
      auto h = s.Number(1, 2);
      if (!h || !s.Take(':')) NotADate(text);
      auto m = s.Number(2, 2);
      if (!m) NotADate(text);
      hour = *h;
      minute = *m;
      if (s.Take(':')) {
        auto sec = s.Number(2, 2);
        if (!sec) NotADate(text);
        second = *sec;
      }
    }
    if (s.Take('.') || s.Take(',')) {
      const size_t start = s.Position();
      auto fraction = s.Number(1, 9);
      if (!fraction) NotADate(text);
      nanosecond = *fraction;
      // Scales by the number of digits read: ".25" yields 25 from two digits, and seven
      // multiplications make it 250'000'000.
      for (size_t digits = s.Position() - start; digits < 9; ++digits) nanosecond *= 10;
      // Digits beyond the nanosecond are dropped, not rounded.
      while (std::isdigit(static_cast<unsigned char>(s.Peek()))) s.Take(s.Peek());
    }
    if (s.Take('Z') || s.Take('z')) {
      offset = 0;
    } else if (!s.AtEnd()) {
      while (s.Take(' ')) {
      }
      offset = ParseOffset(s.Rest());
      if (!offset) NotADate(text);
      // ParseOffset was given the whole remainder, so the scanner is emptied to satisfy the end
      // check below.
      s = Scanner({});
    }
    if (!s.AtEnd()) NotADate(text);
  }

  // Up to seven year digits get this far, so the limit is applied before narrowing to int. An
  // impossible month, day or time is rejected by the constructor instead.
  if (year < kMinYear || year > kMaxYear) NotADate(text);
  // An offset in the text wins over the zone argument, which serves only texts without one.
  TimeZone in = offset ? (*offset == 0 ? TimeZone::GMT() : TimeZone(*offset)) : std::move(zone);
  return DateTime(int(year), int(month), int(day), int(hour), int(minute), int(second),
                  int(nanosecond), std::move(in));
}

}  // namespace fw
