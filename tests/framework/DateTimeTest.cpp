/*
 * Checks a date value that ties together an instant, a time zone and the calendar fields read in
 * that zone. Most tests run a table of cases through the constructors, arithmetic or text forms
 * and compare the fields, the offset or the instant. Comparing dates looks at the instant alone,
 * so zones and offsets are checked separately where they matter. The TZ variable, Qt's default
 * locale and the replaceable wall clock belong to the whole process: a test that depends on one
 * sets it first, and the wall clock is given back at the end.
 */
#include "framework/base/DateTime.h"

#include "tests/framework/TestZones.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "framework/base/Exceptions.h"

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::DateTime;
using fw::TimeZone;
using testzones::Berlin;
using testzones::NewYork;
using testzones::LordHowe;

// Changes the zone for the whole process and leaves it changed, so a test whose result depends on
// the current zone must call this itself. The tzset call makes the C library read the new value.
void SetProcessZone(const char* tz) {
  ::setenv("TZ", tz, 1);
  ::tzset();
}

// Nanoseconds are left out; tests that care about them compare them separately.
struct Fields {
  int year, month, day, hour, minute, second;
};

// Uses EXPECT throughout, so one wrong date shows all its wrong fields at once. Failures point
// into this helper, which is why callers in loops add a SCOPED_TRACE.
void ExpectFields(const DateTime& d, Fields f) {
  EXPECT_EQ(d.Year(), f.year);
  EXPECT_EQ(d.Month(), f.month);
  EXPECT_EQ(d.Day(), f.day);
  EXPECT_EQ(d.Hour(), f.hour);
  EXPECT_EQ(d.Minute(), f.minute);
  EXPECT_EQ(d.Second(), f.second);
}

// Counts days from 1970-01-01, negative before it. Midnight GMT is an exact multiple of 86,400
// seconds, so the division leaves no remainder and cannot round the wrong way: 1969-12-31 gives
// -86,400 / 86,400 = -1.
int64_t DayNumber(int y, int m, int d) {
  return DateTime(y, m, d, 0, 0, 0, 0, TimeZone::GMT()).WholeSecondsFrom1970() / 86'400;
}

// ---------------------------------------------------------------------------
// Civil calendar

TEST(DateTimeCalendar, DayNumbersAtKnownDates) {
  struct Case {
    int y, m, d;
    int64_t days;  // since 1970-01-01
  } cases[] = {
      {1970, 1, 1, 0},
      {1969, 12, 31, -1},
      {1904, 1, 1, -24'107},   // the legacy epoch, 2,082,844,800 s earlier
      {2000, 3, 1, 11'017},
      {1900, 3, 1, -25'508},   // 1900 is no leap year: 28 Feb is followed by 1 Mar
      {1900, 2, 28, -25'509},
      {2001, 1, 1, 11'323},
      {2024, 2, 29, 19'782},
      {0, 1, 1, -719'528},
      {0, 2, 29, -719'469},    // year 0 is a leap year (divisible by 400)
      {-1, 12, 31, -719'529},
      {-4713, 11, 24, -2'440'588},  // Julian day 0 in the proleptic Gregorian calendar
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.days);
    // The way back, from the day count to the fields. These second counts are whole numbers far
    // below 2^53, so a double holds them exactly.
    DateTime back(double(c.days) * 86'400, TimeZone::GMT());
    ExpectFields(back, {c.y, c.m, c.d, 0, 0, 0});
  }
}

TEST(DateTimeCalendar, EveryDayFollowsTheOneBefore) {
  // Walking day by day across 0000 and several 400-year cycles catches any
  // slip in the era arithmetic, which spot checks can miss.
  const TimeZone gmt = TimeZone::GMT();
  DateTime prev(double(DayNumber(-401, 1, 1)) * 86'400, gmt);
  ExpectFields(prev, {-401, 1, 1, 0, 0, 0});
  const int64_t last = DayNumber(2401, 12, 31);
  // The walk covers about a million days; stopping after five failures keeps a systematic slip
  // from flooding the output.
  int failures = 0;
  for (int64_t day = DayNumber(-401, 1, 1) + 1; day <= last && failures < 5; ++day) {
    DateTime cur(double(day) * 86'400, gmt);
    // Each day must either be the next one in the same month or the first of the following month,
    // with December leading to January of the next year.
    const bool sameMonth = cur.Year() == prev.Year() && cur.Month() == prev.Month() &&
                           cur.Day() == prev.Day() + 1;
    const bool newMonth = cur.Day() == 1 &&
                          ((cur.Year() == prev.Year() && cur.Month() == prev.Month() + 1) ||
                           (cur.Year() == prev.Year() + 1 && cur.Month() == 1 && prev.Month() == 12));
    // Checked only when the month changes: the day just left must have been the last of its month.
    // The leap-year rule works for negative years too, because the remainder of an exact multiple
    // is 0: -400 % 400 is 0, so -400 is a leap year, while -100 is not.
    const bool lastDayRight =
        !newMonth || prev.Day() == (prev.Month() == 2
                                        ? ((prev.Year() % 4 == 0 && prev.Year() % 100 != 0) ||
                                                   prev.Year() % 400 == 0
                                               ? 29
                                               : 28)
                                        : (prev.Month() == 4 || prev.Month() == 6 ||
                                           prev.Month() == 9 || prev.Month() == 11)
                                              ? 30
                                              : 31);
    // Weekdays run from 1 to 7 and wrap: after 7 comes 7 % 7 + 1 = 1.
    if (!(sameMonth || newMonth) || !lastDayRight ||
        cur.DayOfWeek() != prev.DayOfWeek() % 7 + 1) {
      ADD_FAILURE() << "day " << day << " reads " << cur.SQLDate() << " after "
                    << prev.SQLDate();
      ++failures;
    }
    // Moves on even after a failure, so each day is judged against its direct predecessor.
    prev = cur;
  }
}

// Impossible fields are refused, never carried over into the next unit: 29 February 2023 does not
// become 1 March, and neither hour 24 nor second 60 is accepted. The last row is a valid day in a
// year beyond the supported range.
TEST(DateTimeCalendar, FieldConstructorRejectsImpossibleValues) {
  struct Case {
    int y, m, d, h, mi, s, ns;
  } bad[] = {
      {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2024, 2, 30, 0, 0, 0, 0},
      {2024, 4, 31, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0},  {2024, 1, 32, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, -1, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
      {2024, 1, 1, 0, 0, -1, 0}, {2024, 1, 1, 0, 0, 0, 1'000'000'000},
      {2024, 1, 1, 0, 0, 0, -1}, {5'000'000, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d) +
                 " " + std::to_string(c.h) + ":" + std::to_string(c.mi) + ":" +
                 std::to_string(c.s) + "." + std::to_string(c.ns));
    EXPECT_THROW(DateTime(c.y, c.m, c.d, c.h, c.mi, c.s, c.ns, TimeZone::GMT()),
                 fw::InvalidArgumentException);
  }
  // The other side of the limits: 29 February in leap years, including 0 and negative ones, at the
  // last nanosecond of the day.
  for (int year : {2000, 2024, 1600, 0, -4, -400}) {
    EXPECT_NO_THROW(DateTime(year, 2, 29, 23, 59, 59, 999'999'999, TimeZone::GMT())) << year;
  }
}

// Week 1 is the one that holds 1 January, however short, and a new week starts each Sunday. In
// 2000 the year began on a Saturday, so week 1 had a single day, and Sunday 31 December, day 366,
// opens week 54: (365 + 6) / 7 + 1.
TEST(DateTimeCalendar, WeekdayDayOfYearAndWeekOfYear) {
  struct Case {
    int y, m, d;
    int dayOfWeek;  // 1 = Sunday
    int dayOfYear;
    int weekOfYear;
  } cases[] = {
      {1970, 1, 1, 5, 1, 1},     {2000, 1, 1, 7, 1, 1},     {2000, 12, 31, 1, 366, 54},
      {2024, 1, 1, 2, 1, 1},     {2024, 1, 6, 7, 6, 1},     {2024, 1, 7, 1, 7, 2},
      {2024, 2, 29, 5, 60, 9},   {2024, 3, 31, 1, 91, 14},  {2024, 12, 31, 3, 366, 53},
      {2023, 1, 1, 1, 1, 1},     {2023, 1, 7, 7, 7, 1},     {2023, 1, 8, 1, 8, 2},
      {2023, 12, 31, 1, 365, 53}, {2022, 1, 1, 7, 1, 1},    {2022, 1, 2, 1, 2, 2},
      {1900, 3, 1, 5, 60, 9},    {0, 1, 1, 7, 1, 1},        {1904, 1, 1, 6, 1, 1},
  };
  for (const auto& c : cases) {
    DateTime d(c.y, c.m, c.d, 12, 0, 0, 0, Berlin());
    SCOPED_TRACE(d.SQLDate());
    EXPECT_EQ(d.DayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(d.DayOfYear(), c.dayOfYear);
    EXPECT_EQ(d.WeekOfYear(), c.weekOfYear);
  }
}

// ---------------------------------------------------------------------------
// Epochs and fractions

TEST(DateTimeEpochs, SecondsFrom1970AndTotalSecondsFrom1904) {
  DateTime epoch(0.0, TimeZone::GMT());
  ExpectFields(epoch, {1970, 1, 1, 0, 0, 0});
  // The two epochs lie 24,107 days apart, and 24,107 * 86,400 is 2,082,844,800.
  EXPECT_DOUBLE_EQ(epoch.TotalSeconds(), 2'082'844'800.0);

  DateTime legacyZero(1904, 1, 1, 0, 0, 0, 0, TimeZone::GMT());
  EXPECT_DOUBLE_EQ(legacyZero.SecondsFrom1970(), -2'082'844'800.0);
  EXPECT_DOUBLE_EQ(legacyZero.TotalSeconds(), 0.0);

  // The legacy count is wall-clock time in the date's own zone.
  DateTime berlinEpoch(0.0, Berlin());
  // Berlin was an hour ahead of GMT at this instant, so its clock showed 01:00 and its total is
  // 3600 higher for the same SecondsFrom1970.
  ExpectFields(berlinEpoch, {1970, 1, 1, 1, 0, 0});
  EXPECT_DOUBLE_EQ(berlinEpoch.TotalSeconds(), 2'082'844'800.0 + 3600);
  DateTime summer(2024, 7, 1, 12, 0, 0, 0, Berlin());
  EXPECT_DOUBLE_EQ(summer.TotalSeconds() - summer.SecondsFrom1970(), 2'082'844'800.0 + 7200);
  // Midnight on 1 January 1904 is zero in any zone, because the zone's offset plays no part in a
  // count of wall-clock time.
  EXPECT_DOUBLE_EQ(DateTime(1904, 1, 1, 0, 0, 0, 0, NewYork()).TotalSeconds(), 0.0);
}

// Before 1970 the fraction still counts forward from the whole second below: -0.25 is second -1
// plus 0.75, hence 23:59:59 with 750,000,000 ns. Fractions such as 0.25 and 0.5 are exact in
// binary, so the nanoseconds can be compared exactly.
TEST(DateTimeEpochs, FractionsOfSecondsAreKept) {
  struct Case {
    double seconds;
    Fields fields;
    int nanosecond;
  } cases[] = {
      {1.25, {1970, 1, 1, 0, 0, 1}, 250'000'000},
      {-0.25, {1969, 12, 31, 23, 59, 59}, 750'000'000},
      {1'584'662'206.5, {2020, 3, 19, 23, 56, 46}, 500'000'000},
      {-62'167'219'200.0, {0, 1, 1, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    DateTime d(c.seconds, TimeZone::GMT());
    SCOPED_TRACE(d.ISO8601());
    ExpectFields(d, c.fields);
    EXPECT_EQ(d.Nanosecond(), c.nanosecond);
    EXPECT_DOUBLE_EQ(d.SecondsFrom1970(), c.seconds);
  }
  DateTime withNs(2020, 1, 5, 10, 30, 0, 123'456'789, TimeZone::GMT());
  EXPECT_EQ(withNs.Nanosecond(), 123'456'789);
  // Near 1.6e9 neighbouring doubles are about 2.4e-7 apart, so SecondsFrom1970 cannot carry single
  // nanoseconds; Nanosecond does.
  EXPECT_NEAR(withNs.SecondsFrom1970(), 1'578'220'200.123456789, 1e-6);
}

TEST(DateTimeEpochs, RejectsInstantsOutsideTheCalendar) {
  EXPECT_THROW((void)DateTime(std::numeric_limits<double>::quiet_NaN()), fw::InvalidArgumentException);
  EXPECT_THROW((void)DateTime(std::numeric_limits<double>::infinity()), fw::InvalidArgumentException);
  // Finite, but far beyond any year the calendar covers. AddSeconds and AddInterval must refuse
  // such results just as the constructor does.
  EXPECT_THROW(DateTime(1e300), fw::InvalidArgumentException);
  EXPECT_THROW((void)DateTime(0.0, TimeZone::GMT()).AddSeconds(1e300), fw::InvalidArgumentException);
  EXPECT_THROW((void)DateTime(0.0, TimeZone::GMT()).AddInterval(2'000'000),
               fw::InvalidArgumentException);
}

// ---------------------------------------------------------------------------
// Time zones and clock changes

TEST(DateTimeZones, OffsetsFollowTheZoneData) {
  // Points at the zone object that Berlin() and the others return by reference.
  struct Case {
    const TimeZone* zone;
    Fields local;
    int offset;
  } cases[] = {
      {&Berlin(), {2024, 1, 15, 12, 0, 0}, 3600},
      {&Berlin(), {2024, 7, 15, 12, 0, 0}, 7200},
      {&NewYork(), {2024, 1, 15, 12, 0, 0}, -5 * 3600},
      {&NewYork(), {2024, 7, 15, 12, 0, 0}, -4 * 3600},
      {&LordHowe(), {2024, 7, 15, 12, 0, 0}, 10 * 3600 + 1800},
      {&LordHowe(), {2024, 1, 15, 12, 0, 0}, 11 * 3600},
  };
  for (const auto& c : cases) {
    const Fields& f = c.local;
    DateTime d(f.year, f.month, f.day, f.hour, f.minute, f.second, 0, *c.zone);
    SCOPED_TRACE(c.zone->Name() + " " + d.SQLDateTime());
    ExpectFields(d, f);
    EXPECT_EQ(d.SecondsFromGMT(), c.offset);
    EXPECT_DOUBLE_EQ(d.GMTOffset(), c.offset / 3600.0);
    // The instant is the same reading taken as GMT, less the offset: noon in New York in January,
    // at -18,000 seconds, is 17:00 GMT.
    EXPECT_EQ(d.WholeSecondsFrom1970(),
              DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, 0, TimeZone::GMT())
                      .WholeSecondsFrom1970() -
                  c.offset);
  }
}

// Both kinds of reading are resolved with the offset in force before the change. Berlin's skipped
// 02:30 at +01:00 is 01:30 GMT, which the clock shows as 03:30 in summer time. Lord Howe moves by
// only half an hour, so 02:15 at +10:30 is 15:45 GMT and shows as 02:45.
TEST(DateTimeZones, SkippedAndRepeatedWallTimes) {
  // A skipped reading lands as far after the jump as it was meant after the
  // old hour; a repeated one is the first of its two instants.
  struct Case {
    const TimeZone* zone;
    Fields asked;
    Fields shown;
    const char* utc;
  } cases[] = {
      {&Berlin(), {2024, 3, 31, 2, 30, 0}, {2024, 3, 31, 3, 30, 0}, "2024-03-31 01:30:00"},
      {&Berlin(), {2024, 10, 27, 2, 30, 0}, {2024, 10, 27, 2, 30, 0}, "2024-10-27 00:30:00"},
      {&NewYork(), {2024, 3, 10, 2, 30, 0}, {2024, 3, 10, 3, 30, 0}, "2024-03-10 07:30:00"},
      {&NewYork(), {2024, 11, 3, 1, 30, 0}, {2024, 11, 3, 1, 30, 0}, "2024-11-03 05:30:00"},
      {&LordHowe(), {2024, 10, 6, 2, 15, 0}, {2024, 10, 6, 2, 45, 0}, "2024-10-05 15:45:00"},
      {&LordHowe(), {2024, 4, 7, 1, 45, 0}, {2024, 4, 7, 1, 45, 0}, "2024-04-06 14:45:00"},
  };
  for (const auto& c : cases) {
    const Fields& a = c.asked;
    DateTime d(a.year, a.month, a.day, a.hour, a.minute, a.second, 0, *c.zone);
    SCOPED_TRACE(c.zone->Name() + " " + d.ISO8601());
    ExpectFields(d, c.shown);
    // The fields of a repeated reading look the same for both of its instants; only the GMT form
    // tells which one was chosen.
    EXPECT_EQ(DateTime(d, TimeZone::GMT()).SQLDateTime(), c.utc);
  }
}

// Takes instants apart into fields and builds dates from those again. The fields do not say which
// pass through a repeated hour they came from, so the second pass cannot come back as itself.
TEST(DateTimeZones, InstantsRoundTripThroughFieldsAcrossAYear) {
  for (const TimeZone* zone : {&Berlin(), &NewYork(), &LordHowe()}) {
    SCOPED_TRACE(zone->Name());
    const int64_t start = DateTime(2024, 1, 1, 0, 0, 0, 0, TimeZone::GMT()).WholeSecondsFrom1970();
    int repeated = 0, failures = 0;
    // Steps of 15 minutes through the 366 days of 2024, fine enough to land inside Lord Howe's
    // half-hour change.
    for (int64_t s = start; s < start + 366 * 86'400 && failures < 5; s += 15 * 60) {
      DateTime d(double(s), *zone);
      DateTime again(d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute(), d.Second(), 0, *zone);
      if (again.SQLDateTime() != d.SQLDateTime()) {
        ADD_FAILURE() << d.ISO8601() << " came back as " << again.ISO8601();
        ++failures;
      } else if (again != d) {
        // Only the second pass through a repeated hour may differ, and then
        // it comes back as the first pass: earlier, with a larger offset.
        if (!(again < d && again.SecondsFromGMT() > d.SecondsFromGMT())) {
          ADD_FAILURE() << d.ISO8601() << " came back as " << again.ISO8601();
          ++failures;
        }
        // Counted so that a missing clock change fails as well: Berlin repeats 02:00, 02:15, 02:30
        // and 02:45, Lord Howe just 01:30 and 01:45.
        ++repeated;
      }
    }
    // One repeated hour (half an hour on Lord Howe) in 15-minute steps.
    EXPECT_EQ(repeated, zone == &LordHowe() ? 2 : 4);
  }
}

TEST(DateTimeZones, CurrentZoneFollowsTZ) {
  SetProcessZone("America/New_York");
  EXPECT_EQ(TimeZone::Current().Name(), "America/New_York");
  // With no zone given, both the seconds and the fields constructor take the current one. The
  // epoch therefore reads as the evening before in New York.
  DateTime local(0.0);
  ExpectFields(local, {1969, 12, 31, 19, 0, 0});
  EXPECT_EQ(local.Timezone(), NewYork());
  DateTime fields(2020, 1, 5, 10, 30);
  EXPECT_EQ(fields.SecondsFromGMT(), -5 * 3600);

  // A zone made before TZ changes keeps its rules.
  const TimeZone before = TimeZone::Current();
  SetProcessZone("Asia/Tokyo");
  EXPECT_EQ(TimeZone::Current().Name(), "Asia/Tokyo");
  EXPECT_EQ(DateTime(0.0).Hour(), 9);
  EXPECT_EQ(DateTime(0.0, before).Hour(), 19);
}

// Noon in Berlin's summer is 10:00 GMT and so 06:00 in New York. Only the reading changes; the
// instant and its nanoseconds carry over.
TEST(DateTimeZones, SameInstantInAnotherZone) {
  DateTime berlin(2024, 7, 1, 12, 0, 0, 5, Berlin());
  DateTime york(berlin, NewYork());
  ExpectFields(york, {2024, 7, 1, 6, 0, 0});
  EXPECT_EQ(york.Nanosecond(), 5);
  EXPECT_EQ(york, berlin);
  EXPECT_EQ(york.Timezone(), NewYork());
}

// ---------------------------------------------------------------------------
// Arithmetic and comparison

TEST(DateTimeArithmetic, CalendarIntervals) {
  struct Case {
    Fields from;
    int years, months, days, hours, minutes, seconds;
    Fields to;
  } cases[] = {
      {{2024, 1, 31, 8, 0, 0}, 0, 1, 0, 0, 0, 0, {2024, 2, 29, 8, 0, 0}},
      {{2023, 1, 31, 8, 0, 0}, 0, 1, 0, 0, 0, 0, {2023, 2, 28, 8, 0, 0}},
      {{2024, 2, 29, 8, 0, 0}, 1, 0, 0, 0, 0, 0, {2025, 2, 28, 8, 0, 0}},
      {{2024, 2, 29, 8, 0, 0}, 4, 0, 0, 0, 0, 0, {2028, 2, 29, 8, 0, 0}},
      {{2024, 3, 31, 8, 0, 0}, 0, -1, 0, 0, 0, 0, {2024, 2, 29, 8, 0, 0}},
      {{2024, 1, 15, 8, 0, 0}, 0, -1, 0, 0, 0, 0, {2023, 12, 15, 8, 0, 0}},
      {{2024, 11, 30, 8, 0, 0}, 0, 14, 0, 0, 0, 0, {2026, 1, 30, 8, 0, 0}},
      {{2024, 12, 31, 23, 59, 59}, 0, 0, 0, 0, 0, 1, {2025, 1, 1, 0, 0, 0}},
      {{2024, 3, 1, 0, 0, 0}, 0, 0, -1, 0, 0, 0, {2024, 2, 29, 0, 0, 0}},
      {{2024, 1, 1, 0, 0, 0}, 0, 0, -14, 0, 0, 0, {2023, 12, 18, 0, 0, 0}},
      {{1, 1, 1, 0, 0, 0}, 0, 0, -1, 0, 0, 0, {0, 12, 31, 0, 0, 0}},
      {{0, 1, 1, 0, 0, 0}, 0, 0, -1, 0, 0, 0, {-1, 12, 31, 0, 0, 0}},
      {{0, 3, 1, 0, 0, 0}, 0, -1, 0, 0, 0, 0, {0, 2, 1, 0, 0, 0}},
      {{2024, 1, 1, 0, 0, 0}, -2025, 0, 0, 0, 0, 0, {-1, 1, 1, 0, 0, 0}},
      {{2024, 1, 1, 0, 0, 0}, 0, 0, 0, 0, -90, 0, {2023, 12, 31, 22, 30, 0}},
  };
  for (const auto& c : cases) {
    const Fields& f = c.from;
    // GMT has no clock changes, so the table tests calendar arithmetic alone.
    DateTime d(f.year, f.month, f.day, f.hour, f.minute, f.second, 0, TimeZone::GMT());
    SCOPED_TRACE(d.SQLDateTime());
    ExpectFields(d.AddInterval(c.years, c.months, c.days, c.hours, c.minutes, c.seconds), c.to);
    // Subtracting walks back the same way for intervals that do not clamp.
    if (c.from.day <= 28)
      ExpectFields(d.AddInterval(c.years, c.months, c.days, c.hours, c.minutes, c.seconds)
                       .SubtractInterval(c.years, c.months, c.days, c.hours, c.minutes, c.seconds),
                   f);
  }
}

// A day added keeps the clock reading, however long that day is, while hours added are elapsed
// time. The clocks go forward between these two noons, which are thus 23 hours apart, and 24 hours
// lead to 13:00.
TEST(DateTimeArithmetic, DaysKeepTheWallClockHoursDoNot) {
  DateTime before(2024, 3, 30, 12, 0, 0, 0, Berlin());
  DateTime dayLater = before.AddInterval(0, 0, 1);
  ExpectFields(dayLater, {2024, 3, 31, 12, 0, 0});
  EXPECT_EQ(dayLater.WholeSecondsFrom1970() - before.WholeSecondsFrom1970(), 23 * 3600);
  ExpectFields(before.AddInterval(0, 0, 0, 24), {2024, 3, 31, 13, 0, 0});
  ExpectFields(dayLater.SubtractInterval(0, 0, 1), {2024, 3, 30, 12, 0, 0});
  // Landing on a skipped hour resolves as the constructor does.
  ExpectFields(DateTime(2024, 3, 30, 2, 30, 0, 0, Berlin()).AddInterval(0, 0, 1),
               {2024, 3, 31, 3, 30, 0});
  EXPECT_EQ(dayLater.Timezone(), Berlin());
}

// Starts at the last nanosecond of a year, so adding one has to carry through every field up to
// the year, and subtracting two has to borrow back through them.
TEST(DateTimeArithmetic, NanosecondsCarry) {
  DateTime d(2024, 12, 31, 23, 59, 59, 999'999'999, TimeZone::GMT());
  DateTime next = d.AddInterval(0, 0, 0, 0, 0, 0, 1);
  ExpectFields(next, {2025, 1, 1, 0, 0, 0});
  EXPECT_EQ(next.Nanosecond(), 0);
  DateTime back = next.SubtractInterval(0, 0, 0, 0, 0, 0, 2);
  ExpectFields(back, {2024, 12, 31, 23, 59, 59});
  EXPECT_EQ(back.Nanosecond(), 999'999'998);
  // 59.999999999 s plus 1.5 s is 61.499999999 s, which is second 1 of the new year with
  // 499,999,999 ns.
  DateTime plus = d.AddSeconds(1.5);
  ExpectFields(plus, {2025, 1, 1, 0, 0, 1});
  EXPECT_EQ(plus.Nanosecond(), 499'999'999);
  EXPECT_EQ(d.AddSeconds(-0.5).Nanosecond(), 499'999'999);
}

TEST(DateTimeArithmetic, ComparesByInstantWhateverTheZone) {
  DateTime a(2024, 7, 1, 12, 0, 0, 0, Berlin());
  DateTime sameInstant(2024, 7, 1, 6, 0, 0, 0, NewYork());
  // One nanosecond later, the smallest step, so a comparison that looked at whole seconds alone
  // would fail here.
  DateTime later = a.AddInterval(0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(a, sameInstant);
  EXPECT_TRUE(a < later);
  EXPECT_TRUE(later > sameInstant);
  EXPECT_TRUE(a <= sameInstant);
  EXPECT_FALSE(a != sameInstant);
  DateTime copy = later;
  EXPECT_EQ(copy, later);
  EXPECT_EQ(copy.SQLDateTime(), later.SQLDateTime());
  // A date made without arguments is the 1970 epoch in GMT, not the present moment and not in the
  // current zone.
  EXPECT_EQ(DateTime().SecondsFrom1970(), 0.0);
  EXPECT_EQ(DateTime().Timezone(), TimeZone::GMT());
}

TEST(DateTimeArithmetic, NowIsTheSystemClock) {
  // Now without an argument uses the current zone, so that is fixed before the zone is compared.
  SetProcessZone("Europe/Berlin");
  const double expected =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  DateTime now = DateTime::Now();
  // The clock is read twice, so the tolerance allows for the time that passes between.
  EXPECT_NEAR(now.SecondsFrom1970(), expected, 2.0);
  EXPECT_EQ(now.Timezone(), Berlin());
  EXPECT_EQ(DateTime::Now(NewYork()).Timezone(), NewYork());
}

// ---------------------------------------------------------------------------
// Text

TEST(DateTimeText, SqlAndIsoForms) {
  struct Case {
    DateTime date;
    const char* sqlDate;
    const char* sqlDateTime;
    const char* iso;
  } cases[] = {
      {DateTime(2020, 1, 5, 10, 30, 0, 0, TimeZone::GMT()), "2020-01-05", "2020-01-05 10:30:00",
       "2020-01-05T10:30:00Z"},
      {DateTime(2020, 1, 5, 10, 30, 0, 0, Berlin()), "2020-01-05", "2020-01-05 10:30:00",
       "2020-01-05T10:30:00+01:00"},
      {DateTime(2020, 7, 5, 10, 30, 7, 0, NewYork()), "2020-07-05", "2020-07-05 10:30:07",
       "2020-07-05T10:30:07-04:00"},
      {DateTime(2020, 7, 5, 10, 30, 7, 250'000'000, LordHowe()), "2020-07-05",
       "2020-07-05 10:30:07", "2020-07-05T10:30:07.25+10:30"},
      {DateTime(999, 3, 4, 5, 6, 7, 1, TimeZone(-5 * 3600 - 1800)), "0999-03-04",
       "0999-03-04 05:06:07", "0999-03-04T05:06:07.000000001-05:30"},
      {DateTime(-44, 3, 15, 12, 0, 0, 0, TimeZone::GMT()), "-0044-03-15", "-0044-03-15 12:00:00",
       "-0044-03-15T12:00:00Z"},
      {DateTime(2020, 1, 5, 10, 30, 0, 0, TimeZone(30)), "2020-01-05", "2020-01-05 10:30:00",
       "2020-01-05T10:30:00+00:00:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iso);
    EXPECT_EQ(c.date.SQLDate(), c.sqlDate);
    EXPECT_EQ(c.date.SQLDateTime(), c.sqlDateTime);
    EXPECT_EQ(c.date.ToString(), c.sqlDateTime);
    EXPECT_EQ(c.date.ISO8601(), c.iso);
    // Reading the ISO form back gives the same instant and clock reading.
    DateTime back = DateTime::FromString(c.iso, NewYork());
    EXPECT_EQ(back, c.date);
    // Equal instants may still differ in offset, so that is compared on its own.
    EXPECT_EQ(back.SecondsFromGMT(), c.date.SecondsFromGMT());
    EXPECT_EQ(back.ISO8601(), c.iso);
  }
}

TEST(DateTimeText, FromStringReadsSqlAndIsoForms) {
  struct Case {
    const char* text;
    // Text without an offset is read as Berlin time, +01:00 in winter and +02:00 in summer; text
    // with one keeps its own.
    const char* isoInBerlinOrOwnOffset;
  } cases[] = {
      {"2020-01-05", "2020-01-05T00:00:00+01:00"},
      {"2020-01-05 10:30:00", "2020-01-05T10:30:00+01:00"},
      {"2020-07-05 10:30:00", "2020-07-05T10:30:00+02:00"},
      {"2020-01-05 10:30", "2020-01-05T10:30:00+01:00"},
      {"  2020-1-5  ", "2020-01-05T00:00:00+01:00"},
      {"2020-01-05 9:05:01.5", "2020-01-05T09:05:01.5+01:00"},
      {"2020-01-05T10:30:00", "2020-01-05T10:30:00+01:00"},
      {"2020-01-05T10:30:00Z", "2020-01-05T10:30:00Z"},
      {"2020-01-05t10:30:00z", "2020-01-05T10:30:00Z"},
      {"2020-01-05T10:30:00.250+02:00", "2020-01-05T10:30:00.25+02:00"},
      {"2020-01-05T10:30:00-0530", "2020-01-05T10:30:00-05:30"},
      {"2020-01-05T10:30:00+02", "2020-01-05T10:30:00+02:00"},
      {"2020-01-05 10:30:00 +02:00", "2020-01-05T10:30:00+02:00"},
      {"2020-01-05T10:30Z", "2020-01-05T10:30:00Z"},
      {"2020-01-05T10:30:00.1234567891Z", "2020-01-05T10:30:00.123456789Z"},
      {"20200105T103000Z", "2020-01-05T10:30:00Z"},
      {"20200105", "2020-01-05T00:00:00+01:00"},
      {"-0044-03-15T12:00:00Z", "-0044-03-15T12:00:00Z"},
      {"0000-02-29", "0000-02-29T00:00:00+00:53:28"},  // Berlin's mean solar time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTime::FromString(c.text, Berlin()).ISO8601(), c.isoInBerlinOrOwnOffset);
  }
}

// Covers text cut short, trailing junk, other separators, and values of the right shape that do
// not exist, such as 30 February. Near misses matter too: a point needs digits after it, an offset
// needs two hour digits, and the compact form needs its T.
TEST(DateTimeText, FromStringRejectsWhatIsNoDate) {
  for (const char* text :
       {"", "   ", "2020", "2020-01", "2020-13-01", "2020-02-30", "2020-01-05T", "2020-01-05T10",
        "2020-01-05T10:3", "2020-01-05 10:30:00 junk", "2020/01/05", "05.01.2020",
        "2020-01-05T10:30:00+5", "2020-01-05T25:00:00", "2020-01-05T10:30:00ZZ",
        "2020-01-05T10:30:00+24:00", "2020-01-05T10:30:00.", "20200105 103000", "yesterday",
        "2020-01-05\n10:30:00"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)DateTime::FromString(text, Berlin()), fw::InvalidArgumentException);
  }
}

TEST(DateTimeText, FromStringWithoutZoneUsesTheCurrentOne) {
  // January is standard time in New York, hence -05:00 in the expected text.
  SetProcessZone("America/New_York");
  DateTime d = DateTime::FromString("2020-01-05 10:30:00");
  EXPECT_EQ(d.ISO8601(), "2020-01-05T10:30:00-05:00");
}

TEST(DateTimeText, LocaleStyles) {
  // The default locale is process-wide, and the German one set below stays after this test, so
  // another test that depends on the locale has to set its own.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  DateTime d(2020, 1, 5, 14, 30, 15, 0, NewYork());
  using S = DateTime::FormatStyles;
  EXPECT_EQ(d.ToString(S::Medium, S::None), "Jan 5, 2020");
  EXPECT_EQ(d.ToString(S::Long, S::None), "January 5, 2020");
  EXPECT_EQ(d.ToString(S::Full, S::None), "Sunday, January 5, 2020");
  EXPECT_EQ(d.ToString(S::None, S::Short), "2:30 PM");
  EXPECT_EQ(d.ToString(S::Medium, S::Medium), "Jan 5, 2020 2:30:15 PM");
  // Long adds the zone's abbreviation, here EST because the date is in January.
  EXPECT_EQ(d.ToString(S::Medium, S::Long), "Jan 5, 2020 2:30:15 PM EST");
  EXPECT_EQ(d.ToString(S::None, S::None), "");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The same date under another locale: order, month name and the 24-hour clock all follow the
  // default locale at the time of the call.
  EXPECT_EQ(d.ToString(S::Medium, S::Medium), "5. Jan. 2020 14:30:15");
}

}  // namespace

namespace {

// The wall clock behind Now is the one seam for the date: every reader of
// Now sees the set instant, in the zone it asks for, and the system's clock
// comes back when the clock is taken away.
TEST(DateTimeNow, TheWallClockIsReplaceable) {
  const DateTime set(2031, 7, 4, 12, 30, 15, 0, TimeZone::GMT());
  // The clock reads the local date by reference, so it must be taken away before this test ends.
  DateTime::SetWallClock([&] { return set; });
  EXPECT_DOUBLE_EQ(DateTime::Now().SecondsFrom1970(), set.SecondsFrom1970());
  const DateTime berlin = DateTime::Now(Berlin());
  EXPECT_DOUBLE_EQ(berlin.SecondsFrom1970(), set.SecondsFrom1970());
  // 12:30 GMT is 14:30 in Berlin in July, so the zone passed to Now is applied to the set instant.
  EXPECT_EQ(berlin.Hour(), 14);
  DateTime::SetWallClock(nullptr);
  // With the system's clock back, the time must lie after late 2023 and before the date that was
  // set in 2031.
  EXPECT_GT(DateTime::Now().SecondsFrom1970(), 1.7e9);
  EXPECT_LT(DateTime::Now().SecondsFrom1970(), set.SecondsFrom1970());
}

// A zone's offset "now" is its offset at the wall clock's instant: Berlin is
// on summer time in July and on standard time in January, whatever the
// system's date.
TEST(DateTimeNow, AZonesOffsetNowFollowsTheWallClock) {
  // The same day and hour in two months, so only the season can account for the different offsets.
  for (const auto& [month, offset] : {std::pair{7, 2 * 3600}, std::pair{1, 3600}}) {
    SCOPED_TRACE(month);
    const DateTime set(2031, month, 4, 12, 0, 0, 0, TimeZone::GMT());
    // Each pass installs a clock for its own date before asking the zone, which takes no date and
    // has to consult the wall clock.
    DateTime::SetWallClock([&] { return set; });
    EXPECT_EQ(Berlin().SecondsFromGMT(), offset);
  }
  // Gives the system's clock back, so that later tests do not see the set date.
  DateTime::SetWallClock(nullptr);
}

}  // namespace
