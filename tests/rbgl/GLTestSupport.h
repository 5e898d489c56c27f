#pragma once
// Helpers for the GL tests: small contexts and pictures, and pixels read
// back from the framebuffer in top-down coordinates.

#include "rbgl/RBGLContext.h"

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace rbgltest {

using RGBA = std::array<int, 4>;

// The pixel at (x, y) of the context, y counted from the top.
[[nodiscard]] RGBA ReadPixel(const fw::Ref<RBGL::RBGLContext>& context, int x, int y);

// A 32-bit picture filled with one colour.
[[nodiscard]] fw::Ref<fw::Picture> SolidPicture(int width, int height, fw::Color colour);

// An offscreen context cleared to opaque black.
[[nodiscard]] fw::Ref<RBGL::RBGLContext> ClearedOffscreen(int width, int height);

// What a draw left in the context's framebuffer (every pixel, RGBA) and
// how many fragments it wrote there, counted by an occlusion query. The
// framebuffer is cleared to a colour of its own first.
struct Drawn {
  std::vector<uint8_t> pixels;
  uint32_t fragments = 0;
};
[[nodiscard]] Drawn DrawCounted(const fw::Ref<RBGL::RBGLContext>& context, const std::function<void()>& draw);

// The colour channels of two frames of one size that differ by more than
// the tolerance.
[[nodiscard]] int Differing(const Drawn& a, const Drawn& b, int tolerance);

}  // namespace rbgltest
