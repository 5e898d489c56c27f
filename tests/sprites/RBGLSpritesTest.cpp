/*
 * Pins the coordinate and size helpers of the sprite engine to exact values. They are free
 * functions: one wraps a value by a modulus, some shift by a view's scroll, others measure a box.
 */
#include "sprites/RBGLSprites_p.h"

#include "sprites/RBGLSpriteView.h"

#include <gtest/gtest.h>

namespace {

using namespace RBGLSprites;

// The remainder keeps the value's sign: -130 by 64 gives -2. With modulus 0, 5 gives 0 but -5
// stays -5.
TEST(RBGLSprites, AbsModPlacesTheTileGrid) {
  struct Case {
    float value;
    float modulus;
    float result;
  } cases[] = {
      {130, 64, 2},      {100.5f, 64, 36}, {64, 64, 0},     {63.5f, 64, 63.5f}, {-63.5f, 64, -63.5f},
      {-64, 64, 0},      {-100.5f, 64, -36.5f}, {-130, 64, -2}, {5, 0, 0},       {0, 0, 0},
      {-5, 0, -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(private_abs_mod(c.value, c.modulus), c.result) << c.value << " mod " << c.modulus;
}

// Scroll adds up: two calls give 6 and -4, so world 10 shows at 10 - 6 = 4 and 10 + 4 = 14. A null
// view shifts nothing.
TEST(RBGLSprites, CoordinatesFollowTheScroll) {
  EXPECT_EQ(private_world_to_view_x(nullptr, 5), 5);
  EXPECT_EQ(private_view_to_world_y(nullptr, -3), -3);
  auto view = fw::New<RBGLSpriteView>(800, 600);
  view->Scroll(3, -2);
  view->Scroll(3, -2);
  EXPECT_EQ(view->ScrollX, 6);
  EXPECT_EQ(view->ScrollY, -4);
  EXPECT_EQ(private_world_to_view_x(view.get(), 10), 4);
  EXPECT_EQ(private_world_to_view_y(view.get(), 10), 14);
  EXPECT_EQ(private_view_to_world_x(view.get(), 4), 10);
  EXPECT_EQ(private_view_to_world_y(view.get(), 14), 10);
}

TEST(RBGLSprites, BoxSides) {
  private_box_2d box{1, 2, 11, 22};
  EXPECT_EQ(Width(box), 10);
  EXPECT_EQ(Height(box), 20);
}

}  // namespace
