#include "core/ExtensionDate.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/base/TimeZone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ExtensionDate {

namespace {

constexpr double kLegacyEpochOffset = 2'082'844'800.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

// Seconds east of GMT as a whole number, truncated toward zero. Offsets no
// int can hold (and NaN) become one that every zone refuses, so the failure
// is the time zone's, never an overflow.
int WholeOffset(double offset) {
  if (!(std::fabs(offset) < 2e9)) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(offset));
}

int TruncatedVal(std::string_view s) {
  double v = fw::Val(s);
  if (std::isnan(v) || std::fabs(v) > 2e9) return v < 0 ? -2'000'000'000 : 2'000'000'000;
  return static_cast<int>(v);
}

// The whole text a number, or (without "T") a date the platform reads:
// these forms never reach the ISO reading. Sets `handled` when one applies.
fw::Ref<fw::DateTime> ParseNumberOrPlatformDate(std::string_view text, bool& handled) {
  handled = true;
  if (fw::IsNumeric(text)) {
    // A count beyond the calendar's years is no time stamp either.
    try {
      return fw::New<fw::DateTime>(fw::Val(text), fw::TimeZone::Current());
    } catch (const fw::InvalidArgumentException&) {
      return nullptr;
    }
  }
  if (text.find_first_of("Tt") == std::string_view::npos && fw::IsNumeric(fw::Left(text, 4))) {
    try {
      return fw::New<fw::DateTime>(fw::DateTime::FromString(text, fw::TimeZone::Current()));
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  handled = false;
  return nullptr;
}

enum Part { Year, Month, Day, Hour, Minute, Second, Zone, PartCount };
using Parts = std::array<std::string, PartCount>;

// One character at a time into the seven part texts; false for a character
// that has no place where it stands.
bool SplitIsoParts(std::string_view text, Parts& parts) {
  Part state = Year;
  for (char c : text) {
    if (state == Zone) {
      parts[Zone] += c;
    } else if (state == Second) {
      if (IsLetter(c, 'Z') || c == '+' || c == '-') {
        state = Zone;
        parts[Zone] += c;
      } else if (IsDigit(c) || c == '.') {
        parts[Second] += c;
      } else {
        return false;
      }
    } else if ((state == Year || state == Month) && c == '-') {
      state = static_cast<Part>(state + 1);
    } else if (state == Day && IsLetter(c, 'T')) {
      state = Hour;
    } else if ((state == Hour || state == Minute) && c == ':') {
      state = static_cast<Part>(state + 1);
    } else if (IsDigit(c)) {
      parts[state] += c;
    } else {
      return false;
    }
  }
  return true;
}

// Missing date fields take the first day of year 1; every field but the
// seconds must then have its full width.
bool CompleteDateParts(Parts& parts) {
  if (parts[Year].empty()) parts[Year] = "0001";
  if (parts[Month].empty()) parts[Month] = "01";
  if (parts[Day].empty()) parts[Day] = "01";
  return parts[Year].size() == 4 && parts[Month].size() == 2 && parts[Day].size() == 2 &&
         parts[Hour].size() == 2 && parts[Minute].size() == 2;
}

// The fraction after the first "." (up to a second one) as nanoseconds; the
// seconds keep only their whole part.
int TakeNanoseconds(std::string& seconds) {
  std::string::size_type dot = seconds.find('.');
  if (dot == std::string::npos) return 0;
  std::string::size_type next = seconds.find('.', dot + 1);
  std::string fraction = seconds.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
  int nanoseconds = static_cast<int>(std::trunc(fw::Val("0." + fraction) * 1'000'000'000.0));
  seconds.resize(dot);
  return std::min(nanoseconds, 999'999'999);
}

bool AllDigits(std::string_view field) {
  return std::all_of(field.begin(), field.end(), IsDigit);
}

// "+hh:mm", "+hhmm" or "+hh" after the sign into hours and minutes; false
// for a form that is none of them. Each field is plain digits, so "+:.02" or
// "+1.:5" is no offset rather than one of a second or two; the hours may
// have one digit ("+5:30"), the minutes may be left out, also after the
// colon ("+5:" is five hours ahead).
bool SplitNumericOffset(const std::string& rest, std::string& hours, std::string& minutes) {
  if (rest.find(':') != std::string::npos) {
    std::vector<std::string> fields = fw::Split(rest, ":");
    if (fields.size() != 2) return false;
    hours = fields[0];
    minutes = fields[1];
  } else if (rest.size() == 4) {
    hours = rest.substr(0, 2);
    minutes = rest.substr(2);
  } else if (rest.size() == 2) {
    hours = rest;
  } else {
    return false;
  }
  return !hours.empty() && AllDigits(hours) && AllDigits(minutes);
}

// The zone part as seconds east of GMT; nothing for a zone part that is no
// offset. A name the platform does not know counts as GMT, whatever the sign.
std::optional<double> ReadOffset(const std::string& zone) {
  if (zone.empty() || (zone.size() == 1 && IsLetter(zone[0], 'Z'))) return 0.0;
  if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
  std::string rest = zone.substr(1);
  if (rest.find(':') == std::string::npos && !fw::IsNumeric(rest)) {
    try {
      return fw::TimeZone(rest).SecondsFromGMT();
    } catch (const fw::InvalidArgumentException&) {
      return 0.0;
    }
  }
  std::string hours, minutes;
  if (!SplitNumericOffset(rest, hours, minutes)) return std::nullopt;
  double offset = fw::Val(hours) * 3600.0 + fw::Val(minutes) * 60.0;
  return zone[0] == '-' ? -offset : offset;
}

}  // namespace

fw::Ref<fw::DateTime> ParseTimeStampTVX(std::string_view text) {
  if (text.empty()) return nullptr;
  bool handled = false;
  fw::Ref<fw::DateTime> other = ParseNumberOrPlatformDate(text, handled);
  if (handled) return other;

  Parts parts;
  if (!SplitIsoParts(text, parts) || !CompleteDateParts(parts)) return nullptr;
  int nanoseconds = TakeNanoseconds(parts[Second]);
  std::optional<double> offset = ReadOffset(parts[Zone]);
  if (!offset) return nullptr;

  // An offset no zone can have is the caller's to hear about.
  fw::TimeZone fixed(WholeOffset(*offset));
  try {
    return fw::New<fw::DateTime>(TruncatedVal(parts[Year]), TruncatedVal(parts[Month]),
                                 TruncatedVal(parts[Day]), TruncatedVal(parts[Hour]),
                                 TruncatedVal(parts[Minute]), TruncatedVal(parts[Second]),
                                 nanoseconds, fixed);
  } catch (const fw::InvalidArgumentException&) {
    return nullptr;
  }
}

std::string ISO8601TimeStampTVX(const fw::DateTime& date) {
  std::string out = fw::Format(date.Year(), "0000") + "-" + fw::Format(date.Month(), "00") + "-" +
                    fw::Format(date.Day(), "00") + "T" + fw::Format(date.Hour(), "00") + ":" +
                    fw::Format(date.Minute(), "00") + ":" + fw::Format(date.Second(), "00");
  int offset = date.SecondsFromGMT();
  if (offset == 0) return out + "Z";
  int seconds = std::abs(offset);
  out += offset > 0 ? "+" : "-";
  out += fw::Format(seconds / 3600, "00") + ":" + fw::Format((seconds / 60) % 60, "00");
  return out;
}

std::string NiceDateTVX(const fw::DateTime& date, bool shortTime, bool withTime) {
  using Styles = fw::DateTime::FormatStyles;
  Styles time = !withTime ? Styles::None : (shortTime ? Styles::Short : Styles::Medium);
  return date.ToString(Styles::Medium, time);
}

int DaysInMonth(const fw::DateTime& date) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = date.Month();
  if (month != 2) return kDays[month - 1];
  int y = date.Year();
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return leap ? 29 : 28;
}

fw::DateTime CopyWithNewGMTOffset(const fw::DateTime& date, double offset) {
  return fw::DateTime(date.Year(), date.Month(), date.Day(), date.Hour(), date.Minute(), date.Second(),
                      date.Nanosecond(), fw::TimeZone(WholeOffset(offset)));
}

fw::DateTime NewDateTimeFromLegacyDateTotalSeconds(double totalSeconds) {
  fw::TimeZone zone = fw::TimeZone::Current();
  return fw::DateTime(totalSeconds - kLegacyEpochOffset - zone.SecondsFromGMT(), zone);
}

}  // namespace ExtensionDate
