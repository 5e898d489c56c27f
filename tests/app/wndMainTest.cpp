// Where the game window puts the playfield for each window size.

#include "app/wndMain.h"

#include <gtest/gtest.h>

namespace {

TEST(wndMainPlacementTest, ThePlayfieldIsScaledToFitAndCentred) {
  struct Case {
    int width, height;
    double scale;
    int left, top;
  } cases[] = {
      {800, 600, 1.0, 0, 0},      // the game's own mode
      {1024, 768, 1.28, 0, 0},    // same proportions: no bars
      {1280, 1024, 1.6, 0, 32},   // taller screen: bars above and below
      {1920, 1080, 1.8, 240, 0},  // wide screen: bars left and right
      {1366, 768, 1.28, 171, 0},  // 171.0 exactly
      {1367, 768, 1.28, 171, 0},  // 171.5 truncated
      {640, 480, 0.8, 0, 0},      // smaller than the playfield: scaled down
      {0, 0, 1.0, -400, -300},    // no size yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const auto p = wndMain::PlaceFor(c.width, c.height);
    EXPECT_DOUBLE_EQ(p.scale, c.scale);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
  }
}

}  // namespace
