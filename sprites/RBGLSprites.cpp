/*
 * Converts coordinates between world and view by adding or subtracting the view's scroll, measures
 * boxes, and computes the remainder that the tile grid walk subtracts from each cell's position.
 */
#include "sprites/RBGLSprites.h"
#include "sprites/RBGLSprites_p.h"

#include "sprites/RBGLSpriteView.h"

#include <cstdint>

namespace RBGLSprites {

double Width(const private_box_2d& box) noexcept { return box.right - box.left; }
double Height(const private_box_2d& box) noexcept { return box.bottom - box.top; }

double private_view_to_world_x(const RBGLSpriteView* view, double x) { return view ? x + view->ScrollX : x; }
double private_view_to_world_y(const RBGLSpriteView* view, double y) { return view ? y + view->ScrollY : y; }
double private_world_to_view_x(const RBGLSpriteView* view, double x) { return view ? x - view->ScrollX : x; }
double private_world_to_view_y(const RBGLSpriteView* view, double y) { return view ? y - view->ScrollY : y; }

float private_abs_mod(float value, float modulus) noexcept {
  if (value >= modulus) {
    const auto m = static_cast<int32_t>(modulus);
    // A modulus below 1 truncates to 0, and an integer remainder by zero is undefined.
    if (m == 0) return 0.0f;
    return static_cast<float>(static_cast<int32_t>(value) % m);
  }
  if (value > -modulus) return value;
  const auto m = static_cast<int32_t>(modulus);
  // Truncates towards zero, so the result keeps its sign and fraction: -100.5 by 64 gives q = -1,
  // then -100.5 + 64 = -36.5.
  const int32_t q = m == 0 ? 0 : static_cast<int32_t>(value) / m;
  return static_cast<float>(static_cast<double>(value) - static_cast<double>(modulus) * q);
}

}  // namespace RBGLSprites
