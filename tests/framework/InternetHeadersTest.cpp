/*
 * Pins how a header list stores repeated names, looks them up by name or position, and writes
 * itself out as text.
 */
#include "framework/net/InternetHeaders.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(InternetHeaders, LinesKeepOrderAndNamesIgnoreCase) {
  fw::InternetHeaders h;
  h.AppendHeader("Content-Type", "text/plain");
  h.AppendHeader("Set-Cookie", "a=1");
  h.AppendHeader("set-cookie", "b=2");
  EXPECT_EQ(h.Count(), 3);
  EXPECT_EQ(h.Name(2), "set-cookie");
  EXPECT_EQ(h.ValueAt(1), "a=1");
  EXPECT_EQ(h.Value("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(h.Value("Set-Cookie", 1), "b=2");
  // A lookup by name that finds too few matches gives an empty string; only a bad line index
  // throws.
  EXPECT_EQ(h.Value("Set-Cookie", 2), "");
  EXPECT_EQ(h.Value("Location"), "");
  EXPECT_THROW((void)h.Name(3), fw::OutOfBoundsException);
  EXPECT_THROW((void)h.ValueAt(-1), fw::OutOfBoundsException);

  // Setting replaces both cookie lines with one, so three lines become two.
  h.SetHeader("SET-COOKIE", "c=3");
  EXPECT_EQ(h.Count(), 2);
  EXPECT_EQ(h.Source(), "Content-Type: text/plain\r\nSET-COOKIE: c=3");
}

}  // namespace
