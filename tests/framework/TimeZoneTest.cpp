/*
 * Checks which spellings a zone can be built from, what offset each one gives, and which input is
 * refused with an exception. Fixed zones are compared by offset and by the name they report. Zones
 * with daylight saving are asked at one January and one July instant, because their offset depends
 * on the date.
 */
#include "framework/base/TimeZone.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"

#include "tests/framework/TestZones.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::DateTime;
using fw::TimeZone;
using testzones::Berlin;
using testzones::NewYork;

TEST(TimeZone, LookupByNameAbbreviationAndOffset) {
  EXPECT_EQ(TimeZone("Europe/Berlin").Name(), "Europe/Berlin");
  EXPECT_FALSE(TimeZone("Europe/Berlin").IsFixed());
  for (const char* gmt : {"GMT", "UTC", "utc", "Z"}) {
    TimeZone z(gmt);
    EXPECT_TRUE(z.IsFixed()) << gmt;
    EXPECT_EQ(z.SecondsFromGMT(), 0) << gmt;
    EXPECT_EQ(z, TimeZone::GMT()) << gmt;
  }
  // 5 * 3600 + 1800 is 19800, so this zone equals the one built below from that number of seconds,
  // which in turn reports the name "GMT+05:30".
  EXPECT_EQ(TimeZone("GMT+05:30").SecondsFromGMT(), 5 * 3600 + 1800);
  EXPECT_EQ(TimeZone("UTC-0800").SecondsFromGMT(), -8 * 3600);
  EXPECT_EQ(TimeZone(19'800), TimeZone("GMT+05:30"));
  EXPECT_EQ(TimeZone(19'800).Name(), "GMT+05:30");
  EXPECT_EQ(TimeZone(-3600).Name(), "GMT-01:00");
  // The offset is kept to the second, and for a fixed zone the instant passed in does not change
  // it.
  EXPECT_EQ(TimeZone(30).SecondsFromGMT(1'000'000'000), 30);

  // Abbreviations name a zone that uses them.
  const int64_t january = DateTime(2024, 1, 15, 12, 0, 0, 0, TimeZone::GMT()).WholeSecondsFrom1970();
  const int64_t july = DateTime(2024, 7, 15, 12, 0, 0, 0, TimeZone::GMT()).WholeSecondsFrom1970();
  EXPECT_EQ(TimeZone("EST").SecondsFromGMT(january), -5 * 3600);
  EXPECT_EQ(TimeZone("PDT").SecondsFromGMT(july), -7 * 3600);
  EXPECT_EQ(TimeZone("CEST").SecondsFromGMT(july), 7200);
  EXPECT_EQ(Berlin().Abbreviation(july), "CEST");

  EXPECT_EQ(TimeZone("Europe/Berlin"), Berlin());
  EXPECT_FALSE(Berlin() == NewYork());
  EXPECT_FALSE(TimeZone(3600) == Berlin());

  // Legacy links of the zone database are names too.
  EXPECT_EQ(TimeZone("US/Eastern").SecondsFromGMT(july), -4 * 3600);

  // Names come from files we read; none may reach outside the zone database.
  for (const char* unknown : {"", "Mars/Olympus_Mons", "XYZ", "GMT+99", "../../../etc/passwd",
                              "/etc/localtime", "Europe/../../../../etc/hostname"}) {
    EXPECT_THROW(TimeZone{std::string_view(unknown)}, fw::InvalidArgumentException) << unknown;
  }
  // 19 hours are 68400 seconds; the range is limited on both sides of GMT.
  EXPECT_THROW(TimeZone(19 * 3600), fw::InvalidArgumentException);
  EXPECT_THROW(TimeZone(-19 * 3600), fw::InvalidArgumentException);
}

}  // namespace
