#pragma once
// Whole numbers from scripts and the score store can be anything a file
// holds, up to the limits of int64_t: what is read is cut into range and
// what is summed stops at the limits instead of wrapping around.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Veltane {

// a + b, held at the int64_t limits.
[[nodiscard]] inline int64_t SaturatingAdd(int64_t a, int64_t b) noexcept {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// v cut toward zero and held at the int64_t limits; NaN is 0.
[[nodiscard]] inline int64_t SaturatingInt64(double v) noexcept {
  if (std::isnan(v)) return 0;
  // 2^63 is the first double beyond the range.
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace Veltane
