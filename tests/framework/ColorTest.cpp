/*
 * Checks how a colour packs its channels into one number and prints them, and how hue, saturation
 * and value become channels.
 */
#include "framework/base/Color.h"

#include <gtest/gtest.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(Color, ChannelsFromTheNumberForm) {
  struct Case {
    // Alpha sits in the top byte, above red, green and blue, so 0xFF8000 has alpha 0.
    uint32_t value;
    int r, g, b, a;
    const char* text;
  } cases[] = {
      {0x000000, 0, 0, 0, 0, "&h00000000"},
      {0xFF8000, 255, 128, 0, 0, "&h00FF8000"},
      {0xEEFFFFFF, 255, 255, 255, 0xEE, "&hEEFFFFFF"},
  };
  for (const auto& c : cases) {
    fw::Color col(c.value);
    EXPECT_EQ(col.Red(), c.r);
    EXPECT_EQ(col.Green(), c.g);
    EXPECT_EQ(col.Blue(), c.b);
    EXPECT_EQ(col.Alpha(), c.a);
    EXPECT_EQ(col.ToString(), c.text);
    EXPECT_EQ(fw::Color::RGB(c.r, c.g, c.b, c.a), col);
  }
}

TEST(Color, HSVCornersAndClamping) {
  EXPECT_EQ(fw::Color::HSV(0, 1, 1), fw::Color(0xFF0000));
  EXPECT_EQ(fw::Color::HSV(1.0 / 3.0, 1, 1), fw::Color(0x00FF00));
  EXPECT_EQ(fw::Color::HSV(2.0 / 3.0, 1, 1), fw::Color(0x0000FF));
  EXPECT_EQ(fw::Color::HSV(0.5, 0, 1), fw::Color(0xFFFFFF));
  // Saturation -1 counts as 0, which gives grey whatever the hue; hue 5 need only be accepted.
  EXPECT_EQ(fw::Color::HSV(5, -1, 0.5), fw::Color::HSV(1, 0, 0.5));
}

}  // namespace
