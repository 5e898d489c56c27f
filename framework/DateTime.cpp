#include "framework/DateTime.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "framework/Exceptions.h"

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
constexpr int kMaxFixedOffset = 18 * 3600;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonthOf(int64_t y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;                                   // [0, 399]
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // [0, 146096]
  return era * 146'097 + doe - 719'468;
}

struct Civil {
  int64_t year;
  int month;
  int day;
};

Civil CivilFromDays(int64_t z) {
  z += 719'468;
  const int64_t era = FloorDiv(z, 146'097);
  const int64_t doe = z - era * 146'097;                                    // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);              // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                   // [0, 11]
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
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

std::string Pad(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

std::string OffsetText(int offset) {
  std::string text = offset < 0 ? "-" : "+";
  const int a = std::abs(offset);
  text += Pad(a / 3600, 2) + ":" + Pad(a / 60 % 60, 2);
  if (a % 60 != 0) text += ":" + Pad(a % 60, 2);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Time zones. A fixed zone needs no zone data; a named one asks Qt's copy of
// the system's zone database.
struct TimeZone::Rules {
  bool fixed = true;
  int offset = 0;  // fixed zones only
  QTimeZone zone;  // named zones only
  std::string name;

  int OffsetAt(int64_t secondsFrom1970) const {
    if (fixed) return offset;
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secondsFrom1970, Qt::UTC));
  }
};

namespace {

std::shared_ptr<const TimeZone::Rules> MakeFixed(int offset) {
  auto rules = std::make_shared<TimeZone::Rules>();
  rules->fixed = true;
  rules->offset = offset;
  rules->name = offset == 0 ? "GMT" : "GMT" + OffsetText(offset);
  return rules;
}

std::shared_ptr<const TimeZone::Rules> MakeNamed(const QTimeZone& zone) {
  auto rules = std::make_shared<TimeZone::Rules>();
  rules->fixed = false;
  rules->zone = zone;
  rules->name = zone.id().toStdString();
  return rules;
}

std::shared_ptr<const TimeZone::Rules> GmtRules() {
  static const auto rules = MakeFixed(0);
  return rules;
}

// Reads "+hh", "+hhmm", "+hh:mm" and "+hh:mm:ss" (or "-") into seconds east.
std::optional<int> ParseOffset(std::string_view text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const int sign = text[0] == '-' ? -1 : 1;
  text.remove_prefix(1);
  int parts[3] = {0, 0, 0};
  int part = 0;
  size_t i = 0;
  while (i < text.size() && part < 3) {
    if (i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])) ||
        !std::isdigit(static_cast<unsigned char>(text[i + 1])))
      return std::nullopt;
    parts[part++] = (text[i] - '0') * 10 + (text[i + 1] - '0');
    i += 2;
    if (i < text.size() && text[i] == ':') {
      ++i;
      if (i == text.size()) return std::nullopt;
    }
  }
  if (i != text.size() || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  const int seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  if (seconds > kMaxFixedOffset) return std::nullopt;
  return sign * seconds;
}

// Qt takes any text it finds no zone file for as a POSIX rule, so "XYZ" would
// become a zone at GMT. A name counts only when it is in Qt's list or names a
// file of the zone database (legacy links such as "US/Eastern" or "CET").
// The name often comes from files we read, so it may not climb out of the
// database's folder.
bool IsKnownZoneId(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  const QByteArray id(name.data(), qsizetype(name.size()));
  if (QTimeZone::isTimeZoneIdAvailable(id)) return true;
  // The folders Qt reads zone files from.
  std::error_code ec;
  for (const char* folder : {"/usr/share/zoneinfo", "/usr/lib/zoneinfo", "/usr/share/lib/zoneinfo"}) {
    if (std::filesystem::is_regular_file(std::filesystem::path(folder) / std::string(name), ec))
      return true;
  }
  return false;
}

std::shared_ptr<const TimeZone::Rules> CurrentRules() {
  // Qt reads the machine's zone once per call, which costs file reads. The
  // zone only changes with TZ (tests set it), so it is remembered per TZ.
  static std::mutex mutex;
  static std::string cachedTz;
  static bool cachedHasTz = false;
  static std::shared_ptr<const TimeZone::Rules> cached;
  const char* tz = std::getenv("TZ");
  std::lock_guard lock(mutex);
  if (cached && cachedHasTz == (tz != nullptr) && (!tz || cachedTz == tz)) return cached;
  QTimeZone system = QTimeZone::systemTimeZone();
  cached = system.isValid() ? MakeNamed(system) : GmtRules();
  cachedHasTz = tz != nullptr;
  cachedTz = tz ? tz : "";
  return cached;
}

int64_t NowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

TimeZone::TimeZone(std::shared_ptr<const Rules> rules) noexcept : rules_(std::move(rules)) {}

TimeZone::TimeZone() : rules_(CurrentRules()) {}

TimeZone TimeZone::Current() { return TimeZone(); }

TimeZone TimeZone::GMT() { return TimeZone(GmtRules()); }

TimeZone::TimeZone(int secondsFromGMT) {
  if (secondsFromGMT < -kMaxFixedOffset || secondsFromGMT > kMaxFixedOffset)
    throw InvalidArgumentException("A time zone's offset from GMT must lie within 18 hours.");
  rules_ = secondsFromGMT == 0 ? GmtRules() : MakeFixed(secondsFromGMT);
}

TimeZone::TimeZone(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "GMT" || upper == "UTC" || upper == "UT" || upper == "Z") {
    rules_ = GmtRules();
    return;
  }
  for (std::string_view prefix : {"GMT", "UTC"}) {
    if (upper.size() > prefix.size() && upper.compare(0, prefix.size(), prefix) == 0) {
      if (auto offset = ParseOffset(std::string_view(upper).substr(prefix.size()))) {
        rules_ = *offset == 0 ? GmtRules() : MakeFixed(*offset);
        return;
      }
    }
  }
  if (IsKnownZoneId(name)) {
    QTimeZone zone(QByteArray(name.data(), qsizetype(name.size())));
    if (zone.isValid()) {
      rules_ = MakeNamed(zone);
      return;
    }
  }
  if (!name.empty()) {
    // An abbreviation names no zone by itself: take a well-known zone that
    // uses it, else the first zone in the database that uses it now or at
    // either solstice. The scan is slow, so its answers are remembered.
    static const std::map<std::string, const char*> kKnown = {
        {"EST", "America/New_York"},   {"EDT", "America/New_York"},
        {"CST", "America/Chicago"},    {"CDT", "America/Chicago"},
        {"MST", "America/Denver"},     {"MDT", "America/Denver"},
        {"PST", "America/Los_Angeles"}, {"PDT", "America/Los_Angeles"},
        {"AKST", "America/Anchorage"}, {"AKDT", "America/Anchorage"},
        {"HST", "Pacific/Honolulu"},   {"BST", "Europe/London"},
        {"IST", "Europe/Dublin"},      {"CET", "Europe/Paris"},
        {"CEST", "Europe/Paris"},      {"WET", "Europe/Lisbon"},
        {"WEST", "Europe/Lisbon"},     {"EET", "Europe/Athens"},
        {"EEST", "Europe/Athens"},     {"JST", "Asia/Tokyo"},
        {"AEST", "Australia/Sydney"},  {"AEDT", "Australia/Sydney"},
    };
    static std::mutex mutex;
    static std::map<std::string, QByteArray> found;
    std::lock_guard lock(mutex);
    QByteArray id;
    if (auto k = kKnown.find(upper); k != kKnown.end()) {
      id = k->second;
    } else if (auto f = found.find(upper); f != found.end()) {
      id = f->second;
    } else {
      const QString wanted = QString::fromStdString(upper);
      const int64_t now = NowSeconds();
      const int64_t year = 365 * kSecondsPerDay;
      for (const QByteArray& candidate : QTimeZone::availableTimeZoneIds()) {
        QTimeZone z(candidate);
        for (int64_t at : {now, now - year / 2, now + year / 2}) {
          if (z.abbreviation(QDateTime::fromSecsSinceEpoch(at, Qt::UTC)).toUpper() == wanted) {
            id = candidate;
            break;
          }
        }
        if (!id.isEmpty()) break;
      }
      found[upper] = id;
    }
    if (!id.isEmpty()) {
      QTimeZone zone(id);
      if (zone.isValid()) {
        rules_ = MakeNamed(zone);
        return;
      }
    }
  }
  throw InvalidArgumentException("Unknown time zone \"" + std::string(name) + "\".");
}

std::string TimeZone::Name() const { return rules_->name; }

std::string TimeZone::Abbreviation(int64_t secondsFrom1970) const {
  if (rules_->fixed) return rules_->name;
  return rules_->zone.abbreviation(QDateTime::fromSecsSinceEpoch(secondsFrom1970, Qt::UTC))
      .toStdString();
}

bool TimeZone::IsFixed() const noexcept { return rules_->fixed; }

int TimeZone::SecondsFromGMT() const { return rules_->OffsetAt(NowSeconds()); }

int TimeZone::SecondsFromGMT(int64_t secondsFrom1970) const {
  return rules_->OffsetAt(secondsFrom1970);
}

int TimeZone::SecondsFromGMTForLocal(int64_t local) const {
  const Rules& r = *rules_;
  if (r.fixed) return r.offset;
  // No zone changes its offset twice within a day, so the offsets a day
  // before and a day after are the only ones this reading can have.
  const int before = r.OffsetAt(local - kSecondsPerDay);
  const int after = r.OffsetAt(local + kSecondsPerDay);
  std::optional<int64_t> best;
  int bestOffset = before;
  for (int candidate : {before, after, r.OffsetAt(local - before), r.OffsetAt(local - after)}) {
    const int64_t instant = local - candidate;
    if (r.OffsetAt(instant) != candidate) continue;
    // Of two instants that show this reading (the hour repeated when clocks
    // go back), the earlier one: the reading is taken as meant before the
    // change, as the clock on the wall showed it first.
    if (!best || instant < *best) {
      best = instant;
      bestOffset = candidate;
    }
  }
  // A skipped reading (clocks went forward) keeps the offset from before the
  // change, so 02:30 on a night that jumps from 02:00 to 03:00 becomes 03:30:
  // the clock a person would read had they set it before the jump.
  return bestOffset;
}

bool operator==(const TimeZone& a, const TimeZone& b) noexcept {
  if (a.rules_ == b.rules_) return true;
  if (a.rules_->fixed != b.rules_->fixed) return false;
  if (a.rules_->fixed) return a.rules_->offset == b.rules_->offset;
  return a.rules_->name == b.rules_->name;
}

// ---------------------------------------------------------------------------
// DateTime

DateTime::DateTime() : zone_(TimeZone::GMT()) {}

DateTime::DateTime(int64_t seconds, int32_t nanoseconds, TimeZone zone)
    : seconds_(seconds), nanosecond_(nanoseconds), zone_(std::move(zone)) {
  CheckRange(seconds_);
  ComputeFields();
}

DateTime::DateTime(double secondsFrom1970, TimeZone zone) : zone_(std::move(zone)) {
  if (!std::isfinite(secondsFrom1970) || secondsFrom1970 < double(kMinSeconds) ||
      secondsFrom1970 > double(kMaxSeconds))
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
  const double whole = std::floor(secondsFrom1970);
  seconds_ = int64_t(whole);
  auto ns = int64_t(std::llround((secondsFrom1970 - whole) * 1e9));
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
  if (day < 1 || day > DaysInMonthOf(year, month))
    throw InvalidArgumentException("Day " + std::to_string(day) + " does not exist in " +
                                   Pad(year, 4) + "-" + Pad(month, 2) + ".");
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      nanosecond < 0 || nanosecond > 999'999'999)
    throw InvalidArgumentException("The time of day " + std::to_string(hour) + ":" +
                                   std::to_string(minute) + ":" + std::to_string(second) +
                                   " is not valid.");
  const int64_t local =
      DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  seconds_ = local - zone_.SecondsFromGMTForLocal(local);
  nanosecond_ = nanosecond;
  CheckRange(seconds_);
  ComputeFields();
}

DateTime::DateTime(const DateTime& other, TimeZone zone)
    : DateTime(other.seconds_, other.nanosecond_, std::move(zone)) {}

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

DateTime DateTime::Now() { return Now(TimeZone::Current()); }

DateTime DateTime::Now(TimeZone zone) {
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  const int64_t s = FloorDiv(ns, 1'000'000'000);
  return DateTime(s, int32_t(ns - s * 1'000'000'000), std::move(zone));
}

int DateTime::DayOfWeek() const noexcept {
  // 1970-01-01 was a Thursday, day 5 when Sunday is day 1.
  const int64_t days = DaysFromCivil(year_, month_, day_);
  return int((days + 4) - FloorDiv(days + 4, 7) * 7) + 1;
}

int DateTime::DayOfYear() const noexcept {
  return int(DaysFromCivil(year_, month_, day_) - DaysFromCivil(year_, 1, 1)) + 1;
}

int DateTime::WeekOfYear() const noexcept {
  const int64_t jan1 = DaysFromCivil(year_, 1, 1);
  const int jan1Weekday = int((jan1 + 4) - FloorDiv(jan1 + 4, 7) * 7);  // 0 = Sunday
  return (DayOfYear() - 1 + jan1Weekday) / 7 + 1;
}

double DateTime::SecondsFrom1970() const noexcept {
  return double(seconds_) + nanosecond_ / 1e9;
}

double DateTime::TotalSeconds() const noexcept {
  return double(seconds_ + offset_ + kSeconds1904To1970) + nanosecond_ / 1e9;
}

DateTime DateTime::AddInterval(int years, int months, int days, int hours, int minutes,
                               int seconds, int nanoseconds) const {
  // Years and months move the calendar month, keeping the day where the
  // target month has it and its last day otherwise (31 January plus a month
  // is the last day of February).
  const int64_t monthIndex = int64_t(year_) * 12 + (month_ - 1) + int64_t(years) * 12 + months;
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
  int64_t instant = local - zone_.SecondsFromGMTForLocal(local);
  // Hours and smaller are elapsed time.
  instant += int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds;
  int64_t ns = int64_t(nanosecond_) + nanoseconds;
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
  return AddInterval(neg(years), neg(months), neg(days), neg(hours), neg(minutes), neg(seconds),
                     neg(nanoseconds));
}

DateTime DateTime::AddSeconds(double seconds) const {
  if (!std::isfinite(seconds))
    throw InvalidArgumentException("The number of seconds to add is not a number.");
  const double whole = std::floor(seconds);
  if (std::fabs(whole) > double(kMaxSeconds - kMinSeconds))
    throw InvalidArgumentException("The date lies outside the years a DateTime can hold.");
  int64_t s = seconds_ + int64_t(whole);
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
    std::string fraction = Pad(nanosecond_, 9);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  text += offset_ == 0 ? "Z" : OffsetText(offset_);
  return text;
}

std::string DateTime::ToString(FormatStyles dateStyle, FormatStyles timeStyle) const {
  const QLocale locale;
  QStringList parts;
  if (dateStyle != FormatStyles::None) {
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
    parts << locale.toString(date, format.trimmed());
  }
  if (timeStyle != FormatStyles::None) {
    QString format = locale.timeFormat(timeStyle == FormatStyles::Short ? QLocale::ShortFormat
                                                                         : QLocale::LongFormat);
    // A bare time knows no zone, so the zone's name is added from ours.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
    QString text = locale.toString(QTime(hour_, minute_, second_), format.trimmed());
    if (timeStyle == FormatStyles::Long || timeStyle == FormatStyles::Full)
      text += QLatin1Char(' ') + QString::fromStdString(zone_.Abbreviation(seconds_));
    parts << text;
  }
  return parts.join(QLatin1Char(' ')).toStdString();
}

// ---------------------------------------------------------------------------
// Reading dates from text.
namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  [[nodiscard]] bool AtEnd() const { return pos_ == text_.size(); }
  [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  [[nodiscard]] std::string_view Rest() const { return text_.substr(pos_); }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Between minDigits and maxDigits decimal digits.
  std::optional<int64_t> Number(int minDigits, int maxDigits) {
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
      s = Scanner({});
    }
    if (!s.AtEnd()) NotADate(text);
  }

  if (year < kMinYear || year > kMaxYear) NotADate(text);
  TimeZone in = offset ? (*offset == 0 ? TimeZone::GMT() : TimeZone(*offset)) : std::move(zone);
  return DateTime(int(year), int(month), int(day), int(hour), int(minute), int(second),
                  int(nanosecond), std::move(in));
}

}  // namespace fw
