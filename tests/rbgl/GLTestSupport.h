#pragma once
// Helpers for the GL tests: small contexts and pictures, and pixels read
// back from the framebuffer in top-down coordinates.

#include "rbgl/RBGLContext.h"

#include "framework/Picture.h"
#include "framework/Ref.h"

#include <array>
#include <cstdint>

namespace rbgltest {

using RGBA = std::array<int, 4>;

// The pixel at (x, y) of the context, y counted from the top.
[[nodiscard]] RGBA ReadPixel(const fw::Ref<RBGL::RBGLContext>& context, int x, int y);

// A 32-bit picture filled with one colour.
[[nodiscard]] fw::Ref<fw::Picture> SolidPicture(int width, int height, fw::Color colour);

// An offscreen context cleared to opaque black.
[[nodiscard]] fw::Ref<RBGL::RBGLContext> ClearedOffscreen(int width, int height);

}  // namespace rbgltest
