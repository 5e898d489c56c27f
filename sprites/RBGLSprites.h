#pragma once
// The box that the sprite engine's collision shapes are made of. The
// functions its classes share (coordinate conversions, the tile grid) are
// in RBGLSprites_p.h.

namespace RBGLSprites {

// An axis-aligned box: left, top, right, bottom. A value, copied when stored.
struct private_box_2d {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

[[nodiscard]] double Width(const private_box_2d& box) noexcept;
[[nodiscard]] double Height(const private_box_2d& box) noexcept;

}  // namespace RBGLSprites
