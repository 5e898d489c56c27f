/*
 * Checks colours as four 8-bit channels: how they are built from other forms, how opacity and
 * blending round, and how two colours compare. ExpectChannels checks the four channels one by one,
 * so a failure shows which one is off. Nothing here draws, so the tests run without a display.
 */
#include "rbgl/RBGL.h"
#include "rbgl/RBGLColor.h"

#include <gtest/gtest.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using RBGL::RBGLColor;

void ExpectChannels(const RBGLColor& c, int r, int g, int b, int a) {
  EXPECT_EQ(c.Red(), r);
  EXPECT_EQ(c.Green(), g);
  EXPECT_EQ(c.Blue(), b);
  EXPECT_EQ(c.Alpha(), a);
}

// Integers hold the channels as RRGGBBAA in their low 32 bits. Opacity times 255 is cut off, not
// rounded: 0.5 gives 127.5 and so 127, and 0.999 gives 254. An opacity of 1.5 gives 382, whose low
// 8 bits are 126.
TEST(RBGLColor, ConstructionAndConversions) {
  struct Case {
    const char* what;
    RBGLColor colour;
    int r, g, b, a;
  } cases[] = {
      {"default", RBGLColor(), 0, 0, 0, 0},
      {"integer FFFFFF7F", RBGLColor::FromInteger(0xFFFFFF7F), 255, 255, 255, 127},
      {"integer 12345678", RBGLColor::FromInteger(0x12345678), 0x12, 0x34, 0x56, 0x78},
      {"integer bit 32 ignored", RBGLColor::FromInteger(0x112345678LL), 0x12, 0x34, 0x56, 0x78},
      {"framework red", RBGLColor(fw::Color::RGB(255, 0, 0)), 255, 0, 0, 255},
      {"colour and opacity 1", RBGLColor(fw::Color::RGB(1, 2, 3), 1.0), 1, 2, 3, 255},
      {"colour and opacity 0.5", RBGLColor(fw::Color::RGB(1, 2, 3), 0.5), 1, 2, 3, 127},
      {"colour and opacity 0.999", RBGLColor(fw::Color::RGB(1, 2, 3), 0.999), 1, 2, 3, 254},
      {"opacity 1.5 wraps", RBGLColor(fw::Color::RGB(0, 0, 0), 1.5), 0, 0, 0, 126},
      {"grey", RBGLColor(200, 100), 200, 200, 200, 100},
      {"grey low 8 bits", RBGLColor(256 + 7, 256 + 9), 7, 7, 7, 9},
      {"four channels", RBGLColor(1, 2, 3, 4), 1, 2, 3, 4},
      {"RGBA", RBGL::RGBA(255, 0, 0, 128), 255, 0, 0, 128},
      {"3ub leaves alpha 0", RBGLColor(RBGL::private_color_3ub{9, 8, 7}), 9, 8, 7, 0},
      {"4ub", RBGLColor(RBGL::private_color_4ub{9, 8, 7, 6}), 9, 8, 7, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectChannels(c.colour, c.r, c.g, c.b, c.a);
  }
  const uint8_t bytes[4] = {10, 20, 30, 40};
  ExpectChannels(RBGLColor(bytes), 10, 20, 30, 40);
  EXPECT_DOUBLE_EQ(RBGLColor::FromInteger(0xFFFFFF7F).Opacity(), 127 / 255.0);
  EXPECT_EQ(RBGLColor(1, 2, 3, 4).ToColor(), fw::Color::RGB(1, 2, 3));
}

TEST(RBGLColor, OpacityAndBlend) {
  ExpectChannels(RBGLColor(5, 6, 7, 255).WithOpacity(0.5), 5, 6, 7, 127);
  ExpectChannels(RBGLColor(5, 6, 7, 255).TimesOpacity(0.5), 5, 6, 7, 127);
  ExpectChannels(RBGLColor(5, 6, 7, 200).TimesOpacity(1.0), 5, 6, 7, 200);

  const RBGLColor black(0, 0, 0, 0), white(255, 255, 255, 255);
  // The midpoint 127.5 moves the start by 128 either way: 0 becomes 128 and 255 becomes 127.
  // Passing true keeps the start's alpha. Amounts outside 0 to 1 are clamped, so -1 gives the
  // start and 2 the end.
  ExpectChannels(black.Blend(white, 0.5, false), 128, 128, 128, 128);
  ExpectChannels(black.Blend(white, 0.5, true), 128, 128, 128, 0);
  ExpectChannels(white.Blend(black, 0.5, false), 127, 127, 127, 127);
  ExpectChannels(black.Blend(white, -1, false), 0, 0, 0, 0);
  ExpectChannels(black.Blend(white, 2, true), 255, 255, 255, 0);
}

TEST(RBGLColor, LuminanceAndCompare) {
  EXPECT_EQ(RBGLColor(255, 255, 255, 255).Luminance(), 255);
  EXPECT_EQ(RBGLColor(1, 1, 0, 0).Luminance(), 1);
  EXPECT_EQ(RBGLColor(1, 0, 0, 0).Luminance(), 0);
  EXPECT_EQ(RBGLColor(200, 255).Luminance(), 200);
  EXPECT_EQ(RBGLColor(200, 200, 200, 255).Luminance(), 200);

  // Red outweighs the other three channels together, and alpha decides when the rest are equal.
  EXPECT_GT(RBGLColor(1, 0, 0, 0).Compare(RBGLColor(0, 255, 255, 255)), 0);
  EXPECT_LT(RBGLColor(0, 0, 0, 1).Compare(RBGLColor(0, 0, 0, 2)), 0);
  EXPECT_EQ(RBGLColor(3, 4, 5, 6).Compare(RBGLColor(3, 4, 5, 6)), 0);
  EXPECT_TRUE(RBGLColor(3, 4, 5, 6) == RBGLColor(3, 4, 5, 6));
}

}  // namespace
