#include "framework/base/TimeZone.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"
#include "framework/base/TimeZone_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace fw {

namespace {

constexpr int64_t kSecondsPerDay = 86'400;

std::string TwoDigits(int value) {
  return std::string(1, char('0' + value / 10 % 10)) + char('0' + value % 10);
}

}  // namespace

std::string OffsetText(int offset) {
  std::string text = offset < 0 ? "-" : "+";
  const int a = std::abs(offset);
  text += TwoDigits(a / 3600) + ":" + TwoDigits(a / 60 % 60);
  if (a % 60 != 0) text += ":" + TwoDigits(a % 60);
  return text;
}
// A fixed zone needs no zone data; a named one asks Qt's copy of the
// system's zone database.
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
  rules->name = detail::ToStdString(zone.id());
  return rules;
}

std::shared_ptr<const TimeZone::Rules> GmtRules() {
  static const auto rules = MakeFixed(0);
  return rules;
}

}  // namespace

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

namespace {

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

int64_t NowSeconds() { return DateTime::Now(TimeZone::GMT()).WholeSecondsFrom1970(); }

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
      const QString wanted = detail::ToQString(upper);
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
  return detail::ToStdString(rules_->zone.abbreviation(QDateTime::fromSecsSinceEpoch(secondsFrom1970, Qt::UTC)));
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

}  // namespace fw
