#pragma once
// Functions of the sprite engine shared by its classes: the conversions
// between world coordinates (where sprites stand) and view coordinates
// (pixels from a view's top-left corner), the signed remainder that places
// the tile grid, and the box that collision shapes are made of.

#include "framework/Ref.h"

namespace RBGLSprites {

class RBGLSpriteView;

// An axis-aligned box: left, top, right, bottom. A value, copied when stored.
struct private_box_2d {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

[[nodiscard]] double Width(const private_box_2d& box) noexcept;
[[nodiscard]] double Height(const private_box_2d& box) noexcept;

// Each returns its coordinate unchanged for a nil view.
[[nodiscard]] double private_view_to_world_x(const fw::Ref<RBGLSpriteView>& view, double x);
[[nodiscard]] double private_view_to_world_y(const fw::Ref<RBGLSpriteView>& view, double y);
[[nodiscard]] double private_world_to_view_x(const fw::Ref<RBGLSpriteView>& view, double x);
[[nodiscard]] double private_world_to_view_y(const fw::Ref<RBGLSpriteView>& view, double y);

// The remainder of value by modulus with the sign of value, in single
// precision: 130 by 64 gives 2, -100.5 gives -36.5. Large values lose their
// fraction (they go through 32-bit integers); a modulus below 1 gives 0 for
// values at or above it.
[[nodiscard]] float private_abs_mod(float value, float modulus) noexcept;

}  // namespace RBGLSprites
