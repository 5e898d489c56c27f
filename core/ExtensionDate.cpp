#include "core/ExtensionDate.h"

#include "framework/Exceptions.h"
#include "framework/Text.h"
#include "framework/TimeZone.h"

#include <cmath>
#include <cstdlib>
#include <limits>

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

}  // namespace

fw::Ref<fw::DateTime> ParseTimeStampTVX(std::string_view text) {
  if (text.empty()) return nullptr;
  if (fw::IsNumeric(text)) {
    // A count beyond the calendar's years is no time stamp either.
    try {
      return fw::New<fw::DateTime>(fw::Val(text), fw::TimeZone::Current());
    } catch (const fw::InvalidArgumentException&) {
      return nullptr;
    }
  }

  bool hasT = text.find_first_of("Tt") != std::string_view::npos;
  if (!hasT && fw::IsNumeric(fw::Left(text, 4))) {
    try {
      return fw::New<fw::DateTime>(fw::DateTime::FromString(text, fw::TimeZone::Current()));
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  enum State { Year, Month, Day, Hour, Minute, Second, Zone };
  std::string parts[7];
  State state = Year;
  for (char c : text) {
    switch (state) {
      case Year:
      case Month:
      case Day:
      case Hour:
      case Minute:
        if ((state == Year || state == Month) && c == '-') {
          state = static_cast<State>(state + 1);
        } else if (state == Day && IsLetter(c, 'T')) {
          state = Hour;
        } else if ((state == Hour || state == Minute) && c == ':') {
          state = static_cast<State>(state + 1);
        } else if (IsDigit(c)) {
          parts[state] += c;
        } else {
          return nullptr;
        }
        break;
      case Second:
        if (IsLetter(c, 'Z') || c == '+' || c == '-') {
          state = Zone;
          parts[Zone] += c;
        } else if (IsDigit(c) || c == '.') {
          parts[Second] += c;
        } else {
          return nullptr;
        }
        break;
      case Zone:
        parts[Zone] += c;
        break;
    }
  }

  if (parts[Year].empty()) parts[Year] = "0001";
  if (parts[Month].empty()) parts[Month] = "01";
  if (parts[Day].empty()) parts[Day] = "01";
  if (parts[Year].size() != 4 || parts[Month].size() != 2 || parts[Day].size() != 2 ||
      parts[Hour].size() != 2 || parts[Minute].size() != 2)
    return nullptr;

  int nanoseconds = 0;
  if (std::string::size_type dot = parts[Second].find('.'); dot != std::string::npos) {
    std::string::size_type next = parts[Second].find('.', dot + 1);
    std::string fraction = parts[Second].substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    nanoseconds = static_cast<int>(std::trunc(fw::Val("0." + fraction) * 1'000'000'000.0));
    if (nanoseconds > 999'999'999) nanoseconds = 999'999'999;
    parts[Second].resize(dot);
  }

  double offset = 0;
  const std::string& zone = parts[Zone];
  if (!zone.empty() && !(zone.size() == 1 && IsLetter(zone[0], 'Z'))) {
    if (zone[0] != '+' && zone[0] != '-') return nullptr;
    std::string rest = zone.substr(1);
    std::string hours, minutes;
    bool named = false;
    if (rest.find(':') != std::string::npos) {
      std::vector<std::string> fields = fw::Split(rest, ":");
      if (fields.size() != 2) return nullptr;
      hours = fields[0];
      minutes = fields[1];
    } else if (fw::IsNumeric(rest)) {
      if (rest.size() == 4) {
        hours = rest.substr(0, 2);
        minutes = rest.substr(2);
      } else if (rest.size() == 2) {
        hours = rest;
      } else {
        return nullptr;
      }
    } else {
      named = true;
      try {
        offset = fw::TimeZone(rest).SecondsFromGMT();
      } catch (const fw::InvalidArgumentException&) {
        offset = 0;
      }
    }
    if (!named) {
      // Two digits each: "+:.02" or "+1.:5" is no offset, not one of a
      // second or two. The minutes may be left out, also after the colon
      // ("+05:" is five hours ahead), and then count 0.
      const auto twoDigits = [](const std::string& field) {
        return field.size() == 2 && IsDigit(field[0]) && IsDigit(field[1]);
      };
      if (!twoDigits(hours) || (!minutes.empty() && !twoDigits(minutes))) return nullptr;
      offset = fw::Val(hours) * 3600.0 + fw::Val(minutes) * 60.0;
      if (zone[0] == '-') offset = -offset;
    }
  }

  // An offset no zone can have is the caller's to hear about.
  fw::TimeZone fixed(WholeOffset(offset));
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
