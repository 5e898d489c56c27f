// Platform text: measures that follow the settings, and drawing into a
// picture at the baseline.

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/graphics/TextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(TextRenderer, MeasuresFollowSizeStyleAndWrapWidth) {
  fw::TextRenderer text;
  EXPECT_FALSE(text.TextFont().empty());
  EXPECT_FLOAT_EQ(text.TextSize(), fw::TextRenderer::DefaultTextSize());
  const std::string s = "The quick brown fox jumps over the lazy dog";
  const double width = text.StringWidth(s);
  EXPECT_GT(width, 100);
  EXPECT_GT(text.TextHeight(), text.TextAscent());
  // A wrap width of 0 means no wrapping, so the height of this long text is that of a single line.
  EXPECT_DOUBLE_EQ(text.StringHeight(s, 0), text.TextHeight());
  // A line holds at most a third of the whole width, so at least three lines are needed; breaking
  // between words can only add more.
  EXPECT_GE(text.StringHeight(s, width / 3), 3 * text.TextHeight());
  EXPECT_DOUBLE_EQ(text.StringHeight("one\ntwo", 0), 2 * text.TextHeight());
  EXPECT_EQ(text.StringWidth(""), 0);

  // The changes below go to a copy, so the checks on text further down still see the default
  // settings.
  fw::TextRenderer big = text;
  big.SetTextSize(24);
  // Twice the width at size 24 implies a default size of about 12, so a different default needs
  // new numbers here.
  EXPECT_NEAR(big.StringWidth(s), 2 * width, width * 0.1);
  big.SetBold(true);
  EXPECT_GT(big.StringWidth(s), 2 * width);
  // A negative size falls back to the default instead of being kept.
  big.SetTextSize(-3);
  EXPECT_FLOAT_EQ(big.TextSize(), fw::TextRenderer::DefaultTextSize());

  EXPECT_EQ(text.StringDirection("abc"), fw::TextDirection::LeftToRight);
  EXPECT_EQ(text.StringDirection("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), fw::TextDirection::RightToLeft);
  const auto names = fw::TextRenderer::FontNames();
  EXPECT_NE(std::find(names.begin(), names.end(), text.TextFont()), names.end());
}

TEST(TextRenderer, DrawsAboveTheBaselineInTheColour) {
  auto picture = fw::New<fw::Picture>(200, 60, 32);
  fw::TextRenderer text;
  text.SetTextSize(20);
  text.DrawString(picture, "HHHH", 10, 40, 0, false, fw::Color::RGB(0, 0, 0));
  int dark = 0, below = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool isDark = picture->Pixel(x, y).Red() < 128;
      if (isDark && y <= 40) ++dark;
      // Rows 41 and 42 count as neither dark nor below, which leaves room for softened edges just
      // under the baseline at 40.
      if (isDark && y > 42) ++below;
    }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(below, 0);
  EXPECT_THROW(text.DrawString(nullptr, "x", 0, 0, 0, false, {}), fw::NilObjectException);

  // Condensed text stays on one line within the wrap width.
  auto narrow = fw::New<fw::Picture>(200, 60, 32);
  text.DrawString(narrow, "a long line that does not fit", 0, 20, 60, true, fw::Color::RGB(0, 0, 0));
  // The check begins ten pixels past the wrap width of 60, so slight overhang is tolerated.
  for (int y = 0; y < 60; ++y)
    for (int x = 70; x < 200; ++x) EXPECT_GE(narrow->Pixel(x, y).Red(), 128) << x << "," << y;
}

}  // namespace
