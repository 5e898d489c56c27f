#pragma once
// Functions of the sprite engine shared by its classes: the conversions
// between world coordinates (where sprites stand) and view coordinates
// (pixels from a view's top-left corner), and the signed remainder that
// places the tile grid and the walk over its cells.

#include "sprites/RBGLSprites.h"

#include <cstdint>

namespace RBGLSprites {

class RBGLSpriteView;

// Each returns its coordinate unchanged for a nil view.
[[nodiscard]] double private_view_to_world_x(const RBGLSpriteView* view, double x);
[[nodiscard]] double private_view_to_world_y(const RBGLSpriteView* view, double y);
[[nodiscard]] double private_world_to_view_x(const RBGLSpriteView* view, double x);
[[nodiscard]] double private_world_to_view_y(const RBGLSpriteView* view, double y);

// The remainder of value by modulus with the sign of value, in single
// precision: 130 by 64 gives 2, -100.5 gives -36.5. Large values lose their
// fraction (they go through 32-bit integers); a modulus below 1 gives 0 for
// values at or above it.
[[nodiscard]] float private_abs_mod(float value, float modulus) noexcept;

// Walks the cells of a tile grid scrolled by (scrollX, scrollY) over an
// area of width x height, one cell of margin all round: cell(left, top,
// column, row) with the cell's top left in the area and its column and row
// in world tile coordinates. Nothing for tiles of no size.
template <class Cell>
void private_walk_tile_grid(double scrollX, double scrollY, int64_t tileWidth, int64_t tileHeight, int64_t width,
                            int64_t height, Cell&& cell) {
  if (tileWidth < 1 || tileHeight < 1) return;
  const int64_t c0 = static_cast<int32_t>(scrollX) / static_cast<int32_t>(tileWidth);
  const int64_t r0 = static_cast<int32_t>(scrollY) / static_cast<int32_t>(tileHeight);
  const float ox = private_abs_mod(static_cast<float>(scrollX), static_cast<float>(tileWidth));
  const float oy = private_abs_mod(static_cast<float>(scrollY), static_cast<float>(tileHeight));
  const int64_t columns = width / tileWidth + 1, rows = height / tileHeight + 1;
  for (int64_t r = -1; r <= rows; ++r)
    for (int64_t c = -1; c <= columns; ++c) {
      const auto left = static_cast<int64_t>(static_cast<double>(tileWidth * c) - ox);
      const auto top = static_cast<int64_t>(static_cast<double>(tileHeight * r) - oy);
      cell(left, top, c0 + c, r0 + r);
    }
}

}  // namespace RBGLSprites
