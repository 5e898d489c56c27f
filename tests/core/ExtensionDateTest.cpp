/*
 * Checks how time stamps are read from text and written back, and the date helpers beside them:
 * month lengths, relabelling with another offset, seconds counted from 1904, and the date shown to
 * users. Text that is no time stamp must give a nil reference, while an offset that no zone can
 * have must throw, so callers meet two kinds of failure. Where a result depends on the machine's
 * time zone, the expected value is computed from the current zone and not written as a number.
 */
#include "core/ExtensionDate.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using namespace ExtensionDate;

// The offset is in seconds east of GMT, so -0530 is -(5 * 3600 + 30 * 60) = -19800. A fraction of
// .250 is held as 250,000,000 nanoseconds.
struct Fields {
  int year, month, day, hour, minute, second, nanosecond, offset;
};

TEST(ExtensionDate, ParsesIsoStampsAcrossZones) {
  // Asked from the framework, so the rows with a zone name compare with what it knows of that
  // zone. The sign before a name has no effect: +EST and -EST give the same offset, and an unknown
  // name counts as 0.
  int est = fw::TimeZone("EST").SecondsFromGMT();
  // Digits after the colon are whole minutes, not tenths: +05:3 is 5 * 3600 + 3 * 60 = 18180. An
  // empty year, month or day field counts as 1, and a second fraction such as the .9 in 59.5.9 is
  // ignored.
  struct Case {
    std::string text;
    Fields expected;
  } cases[] = {
      {"2020-01-05T10:30:00Z", {2020, 1, 5, 10, 30, 0, 0, 0}},
      {"2020-01-05T10:30:00.250+02:00", {2020, 1, 5, 10, 30, 0, 250'000'000, 7200}},
      {"2020-01-05T10:30:00-0530", {2020, 1, 5, 10, 30, 0, 0, -19800}},
      {"2020-01-05T10:30:00+02", {2020, 1, 5, 10, 30, 0, 0, 7200}},
      // An empty minutes field after the colon counts 0.
      {"2020-01-05T10:30:00+05:", {2020, 1, 5, 10, 30, 0, 0, 18000}},
      {"2020-01-05T10:30:00-02:", {2020, 1, 5, 10, 30, 0, 0, -7200}},
      {"2020-01-05T10:30:00+05:30", {2020, 1, 5, 10, 30, 0, 0, 19800}},
      // Around the colon the fields are numbers of any width.
      {"2020-01-05T10:30:00+5:30", {2020, 1, 5, 10, 30, 0, 0, 19800}},
      {"2020-01-05T10:30:00-9:00", {2020, 1, 5, 10, 30, 0, 0, -32400}},
      {"2020-01-05T10:30:00+05:3", {2020, 1, 5, 10, 30, 0, 0, 18180}},
      {"2020-01-05T10:30:00+5:", {2020, 1, 5, 10, 30, 0, 0, 18000}},
      {"2020-01-05t10:30:00z", {2020, 1, 5, 10, 30, 0, 0, 0}},
      {"2020-01-05T10:30", {2020, 1, 5, 10, 30, 0, 0, 0}},
      {"2020-01-05T23:59:59.5.9Z", {2020, 1, 5, 23, 59, 59, 500'000'000, 0}},
      {"-01-05T10:30:00Z", {1, 1, 5, 10, 30, 0, 0, 0}},
      {"2020--T10:30:00Z", {2020, 1, 1, 10, 30, 0, 0, 0}},
      {"2020-01-05T10:30:00+XYZ", {2020, 1, 5, 10, 30, 0, 0, 0}},
      {"2020-01-05T10:30:00+EST", {2020, 1, 5, 10, 30, 0, 0, est}},
      {"2020-01-05T10:30:00-EST", {2020, 1, 5, 10, 30, 0, 0, est}},
  };
  for (const Case& c : cases) {
    fw::Ref<fw::DateTime> d = ParseTimeStampTVX(c.text);
    // Ends the test on nil, since the checks below go through the reference.
    ASSERT_FALSE(d.IsNil()) << c.text;
    const Fields& e = c.expected;
    EXPECT_EQ(d->Year(), e.year) << c.text;
    EXPECT_EQ(d->Month(), e.month) << c.text;
    EXPECT_EQ(d->Day(), e.day) << c.text;
    EXPECT_EQ(d->Hour(), e.hour) << c.text;
    EXPECT_EQ(d->Minute(), e.minute) << c.text;
    EXPECT_EQ(d->Second(), e.second) << c.text;
    EXPECT_EQ(d->Nanosecond(), e.nanosecond) << c.text;
    EXPECT_EQ(d->SecondsFromGMT(), e.offset) << c.text;
  }
}

TEST(ExtensionDate, TextsThatAreNoTimeStampGiveNothing) {
  // Near misses of the accepted forms. A time without seconds is read only when no zone follows
  // it, and an hour of one digit needs a colon: +5:30 is an offset, +5 is not.
  for (const char* text :
       {"", "2020-01-05T10:30Z", "2020-1-05T10:30:00Z", "20200105T103000Z",
        "2020-01-05T10:30:00+05:30:00", "2020-01-05T10:30:00+5", "2020-01-05T10:30:00ZZ",
        "2020-13-05T10:30:00Z", "2020-02-30T10:30:00Z", "hello", "2020-01-05x", "2020-01-05T1a:30:00Z",
        // Offsets without hours, or with a field that is not plain digits.
        "2020-01-05T10:30:00+:.02", "2020-01-05T10:30:00+:", "2020-01-05T10:30:00+:30",
        "2020-01-05T10:30:00+05:.5", "2020-01-05T10:30:00+05::", "2020-01-05T10:30:00+-5:30",
        "2020-01-05T10:30:00+1.:50", "2020-01-05T10:30:00+.2", "2020-01-05T10:30:00-1.50", "2020-01-05T10:30:00+0.5"})
    EXPECT_TRUE(ParseTimeStampTVX(text).IsNil()) << text;
}

TEST(ExtensionDate, NumbersAndSqlFormsGoTheirOwnWay) {
  // A bare number is taken as seconds since 1970 and not as a date. The result carries the local
  // zone, with the offset in force at that moment.
  fw::Ref<fw::DateTime> d = ParseTimeStampTVX("60");
  ASSERT_FALSE(d.IsNil());
  EXPECT_DOUBLE_EQ(d->SecondsFrom1970(), 60.0);
  EXPECT_EQ(d->SecondsFromGMT(), fw::TimeZone::Current().SecondsFromGMT(60));

  fw::Ref<fw::DateTime> sql = ParseTimeStampTVX("2020-01-05 10:30:00");
  ASSERT_FALSE(sql.IsNil());
  EXPECT_EQ(sql->Hour(), 10);
  EXPECT_EQ(sql->Day(), 5);
  ASSERT_FALSE(ParseTimeStampTVX("2020-01-05").IsNil());
  EXPECT_TRUE(ParseTimeStampTVX("2020-99-05").IsNil());
}

TEST(ExtensionDate, NumbersBeyondTheCalendarGiveNothing) {
  // These are well-formed numbers, but too large for a date; 1e400 does not even fit a double.
  // They must end in nil, not in a wrapped year or an exception.
  for (const char* text : {"1e300", "-1e300", "99999999999999999999", "1e400"})
    EXPECT_TRUE(ParseTimeStampTVX(text).IsNil()) << text;
}

TEST(ExtensionDate, AnOffsetNoZoneCanHaveIsAnError) {
  // The text has the right form, so this is not nil: 20 hours are 72000 seconds, which the zone
  // refuses.
  EXPECT_THROW((void)ParseTimeStampTVX("2020-01-05T10:30:00+20:00"), fw::InvalidArgumentException);
}

TEST(ExtensionDate, WritesIsoStampsThatReadBack) {
  // Z is written only for an offset of exactly 0. An offset of 30 seconds is not 0 but has no
  // whole minute, so it comes out as +00:00. Years are padded to four digits.
  struct Case {
    int offset;
    int year;
    const char* text;
  } cases[] = {
      {0, 2020, "2020-01-05T10:30:00Z"},
      {30, 2020, "2020-01-05T10:30:00+00:00"},
      {7200, 2020, "2020-01-05T10:30:00+02:00"},
      {-19800, 2020, "2020-01-05T10:30:00-05:30"},
      {0, 999, "0999-01-05T10:30:00Z"},
  };
  for (const Case& c : cases) {
    // The 123 nanoseconds must leave no trace in the text.
    fw::DateTime d(c.year, 1, 5, 10, 30, 0, 123, fw::TimeZone(c.offset));
    EXPECT_EQ(ISO8601TimeStampTVX(d), c.text);
  }
  // 45900 is 12:45, an offset with odd minutes. Only whole seconds are compared, as the text
  // carries no fraction.
  for (int offset : {0, 3600, -18000, 19800, 45900}) {
    fw::DateTime d(2023, 7, 14, 23, 59, 58, 0, fw::TimeZone(offset));
    fw::Ref<fw::DateTime> back = ParseTimeStampTVX(ISO8601TimeStampTVX(d));
    ASSERT_FALSE(back.IsNil()) << offset;
    EXPECT_EQ(back->WholeSecondsFrom1970(), d.WholeSecondsFrom1970()) << offset;
    EXPECT_EQ(back->SecondsFromGMT(), offset);
  }
}

TEST(ExtensionDate, MonthLengthsFollowTheGregorianRule) {
  // 2100 divides by 100 but not by 400, so its February has 28 days; 2000 divides by 400 and has
  // 29.
  struct Case {
    int year, month, days;
  } cases[] = {{2024, 2, 29}, {2100, 2, 28}, {2000, 2, 29}, {2023, 2, 28}, {2023, 12, 31}, {2023, 4, 30}};
  for (const Case& c : cases)
    EXPECT_EQ(DaysInMonth(fw::DateTime(c.year, c.month, 10, 0, 0, 0, 0, fw::TimeZone(0))), c.days)
        << c.year << "-" << c.month;
}

TEST(ExtensionDate, NewOffsetKeepsTheWallClock) {
  fw::DateTime local(2020, 1, 5, 10, 30, 0, 0, fw::TimeZone(7200));
  // 0.9 is cut to 0. The clock still reads 10:30, but that was 08:30 GMT before and is 10:30 GMT
  // now, so the moment moves by 7200 seconds.
  fw::DateTime gmt = CopyWithNewGMTOffset(local, 0.9);
  EXPECT_EQ(gmt.Hour(), 10);
  EXPECT_EQ(gmt.SecondsFromGMT(), 0);
  EXPECT_EQ(gmt.WholeSecondsFrom1970() - local.WholeSecondsFrom1970(), 7200);
}

TEST(ExtensionDate, AnOffsetNoZoneCanHaveIsRefusedWhenRelabelling) {
  fw::DateTime d(2020, 1, 5, 10, 30, 0, 0, fw::TimeZone(0));
  // NaN and infinity have no integer value, so they have to be refused before the offset is
  // converted.
  for (double offset : {1e20, -1e20, 86400.0 * 2, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
    EXPECT_THROW((void)CopyWithNewGMTOffset(d, offset), fw::InvalidArgumentException) << offset;
  EXPECT_EQ(CopyWithNewGMTOffset(d, -3600.7).SecondsFromGMT(), -3600) << "truncated toward zero";
}

TEST(ExtensionDate, LegacySecondsCountFrom1904InLocalTime) {
  // From the start of 1904 to the start of 1970 there are 24107 days, and 24107 * 86400 =
  // 2,082,844,800. The result is therefore local midnight on 1 January 1970, whose distance from
  // 1970 in GMT is minus the local offset.
  fw::DateTime d = NewDateTimeFromLegacyDateTotalSeconds(2'082'844'800.0);
  EXPECT_DOUBLE_EQ(d.SecondsFrom1970(), -fw::TimeZone::Current().SecondsFromGMT());
  fw::DateTime same = NewDateTimeFromLegacyDate(fw::New<fw::DateTime>(d));
  // The wall clock is kept and read in the current zone: adding the date's own offset gives the
  // clock reading, and taking off the current one gives the new moment. With equal offsets nothing
  // changes.
  EXPECT_EQ(same.WholeSecondsFrom1970(),
            d.WholeSecondsFrom1970() + d.SecondsFromGMT() - fw::TimeZone::Current().SecondsFromGMT());
  EXPECT_THROW((void)NewDateTimeFromLegacyDate(fw::Ref<fw::DateTime>()), fw::NilObjectException);
}

TEST(ExtensionDate, NiceDateShowsTheTimeOnlyWhenAsked) {
  fw::DateTime d(2020, 1, 5, 10, 30, 0, 0, fw::TimeZone(0));
  std::string dateOnly = NiceDateTVX(d, false, false);
  std::string withTime = NiceDateTVX(d, false, true);
  std::string shortTime = NiceDateTVX(d, true, true);
  EXPECT_NE(dateOnly.find("2020"), std::string::npos);
  // The minute 30 serves as the mark of the time, since neither the day, the month nor the year
  // contains it.
  EXPECT_EQ(dateOnly.find("30"), std::string::npos);
  EXPECT_NE(withTime.find("30"), std::string::npos);
  EXPECT_LE(shortTime.size(), withTime.size());
}

}  // namespace
