#pragma once
// Time stamps as the program stores them (ISO 8601, SQL, seconds since 1970)
// read into dates and written back, readable dates for people, and the
// legacy date count of seconds since 1904.

#include "framework/base/DateTime.h"
#include "framework/base/Ref.h"

#include <string>
#include <string_view>

namespace ExtensionDate {

// nil for a text that is no time stamp. Raises InvalidArgumentException only
// for an offset no time zone can have (beyond 18 hours).
[[nodiscard]] fw::Ref<fw::DateTime> ParseTimeStampTVX(std::string_view text);
// "2020-01-05T10:30:00Z", "...+02:00": whole seconds, the date's own offset.
[[nodiscard]] std::string ISO8601TimeStampTVX(const fw::DateTime& date);
// The date in the user's locale, medium style, with the time when asked.
[[nodiscard]] std::string NiceDateTVX(const fw::DateTime& date, bool shortTime, bool withTime);
[[nodiscard]] int DaysInMonth(const fw::DateTime& date);
// The same wall-clock reading at a fixed offset (seconds east of GMT,
// truncated toward zero); InvalidArgumentException for an offset beyond
// 18 hours.
[[nodiscard]] fw::DateTime CopyWithNewGMTOffset(const fw::DateTime& date, double offset);
// From the legacy count of local seconds since 1904-01-01 00:00:00.
[[nodiscard]] fw::DateTime NewDateTimeFromLegacyDateTotalSeconds(double totalSeconds);
// From a legacy date object (anything with TotalSeconds()); nil raises
// NilObjectException.
template <class LegacyDate>
[[nodiscard]] fw::DateTime NewDateTimeFromLegacyDate(const fw::Ref<LegacyDate>& date) {
  return NewDateTimeFromLegacyDateTotalSeconds(date->TotalSeconds());
}

}  // namespace ExtensionDate
