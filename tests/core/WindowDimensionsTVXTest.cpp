/*
 * Checks that four window measures, each with a flag that tells whether it was given, survive
 * being packed into a string in either byte order. StringValue with one argument packs and with
 * two it unpacks, and the byte order must be the same both times.
 */
#include "core/WindowDimensionsTVX.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(WindowDimensionsTVX, PacksInBothByteOrders) {
  WindowDimensionsTVX w;
  w.Top = 100;
  w.TopGiven = true;
  // A field takes 8 bytes for the value and 1 for the flag, so four fields make 9 + 27 = 36 bytes.
  // 100 is hex 64 and stands first in little-endian order, eighth in big-endian.
  std::string little = std::string("\x64\0\0\0\0\0\0\0\x01", 9) + std::string(27, '\0');
  std::string big = std::string("\0\0\0\0\0\0\0\x64\x01", 9) + std::string(27, '\0');
  EXPECT_EQ(w.StringValue(true), little);
  EXPECT_EQ(w.StringValue(false), big);

  WindowDimensionsTVX back;
  back.StringValue(false, big);
  EXPECT_EQ(back, w);
  back = {};
  back.StringValue(true, little);
  EXPECT_EQ(back, w);
}

TEST(WindowDimensionsTVX, EveryFieldRoundTripsAndSwaps) {
  WindowDimensionsTVX w{-5, true, 1LL << 40, false, 800, true, 600, true};
  for (bool little : {true, false}) {
    WindowDimensionsTVX back;
    back.StringValue(little, w.StringValue(little));
    EXPECT_EQ(back, w);
  }
  WindowDimensionsTVX swapped = w;
  swapped.EndianSwap();
  // 800 is hex 320, so its lowest bytes 20 and 03 move to the top. The one-byte flags have no
  // order to swap.
  EXPECT_EQ(swapped.Width, static_cast<int64_t>(0x2003000000000000ULL));
  EXPECT_TRUE(swapped.WidthGiven);
  swapped.EndianSwap();
  EXPECT_EQ(swapped, w);
}

TEST(WindowDimensionsTVX, DamagedStoredValuesNeverRaise) {
  WindowDimensionsTVX w;
  // Nine bytes cover the first field alone; the others keep their defaults.
  w.StringValue(true, std::string("\x07\0\0\0\0\0\0\0\x01", 9));
  EXPECT_EQ(w.Top, 7);
  EXPECT_TRUE(w.TopGiven);
  EXPECT_FALSE(w.HeightGiven);
  // Empty input also clears the 7 read before.
  w.StringValue(true, "");
  EXPECT_EQ(w, WindowDimensionsTVX{});
}

}  // namespace
