#pragma once
// Small helpers of the drawing library for its callers. The library's own
// module state and shared helpers are in RBGL_p.h.

#include <cstdint>

namespace RBGL {

class RBGLColor;

// A colour made from four channels, in this order.
[[nodiscard]] RBGLColor RGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

}  // namespace RBGL
