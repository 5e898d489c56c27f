// The frame stretch's vector paths against the same fixed-point arithmetic
// done one channel at a time.

#include "framework/gl/FrameScale_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// One source position and the weights of it and the next, as the stretch
// maps a destination column or row (weights in 128ths).
struct Tap {
  int first, second, near, far;
};

Tap TapOf(int d, int from, int to) {
  const double at = std::max(0.0, (d + 0.5) * (static_cast<double>(from) / to) - 0.5);
  int first = static_cast<int>(at);
  int far = static_cast<int>(std::lround((at - first) * 128));
  if (far == 128) ++first, far = 0;
  if (first >= from - 1) first = from - 1, far = 0;
  return {first, std::min(first + 1, from - 1), 128 - far, far};
}

std::vector<uint8_t> Reference(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh) {
  std::vector<uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
  for (int y = 0; y < dh; ++y) {
    const Tap r = TapOf(y, sh, dh);
    for (int x = 0; x < dw; ++x) {
      const Tap c = TapOf(x, sw, dw);
      for (int k = 0; k < 4; ++k) {
        auto across = [&](int row) {
          const uint8_t* line = src.data() + static_cast<std::size_t>(row) * sw * 4;
          return line[c.first * 4 + k] * c.near + line[c.second * 4 + k] * c.far;
        };
        const int v = (across(r.first) * r.near + across(r.second) * r.far + (1 << 13)) >> 14;
        out[(static_cast<std::size_t>(y) * dw + x) * 4 + k] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return out;
}

TEST(FrameScale, EveryPathGivesThePlainArithmeticsBytes) {
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {{800, 600, 1280, 960}, {7, 5, 13, 9}, {9, 6, 4, 3}, {1, 1, 3, 2}, {5, 4, 5, 4}, {3, 3, 11, 1}};
  uint32_t state = 99;
  for (const Case& c : cases) {
    std::vector<uint8_t> src(static_cast<std::size_t>(c.sw) * c.sh * 4);
    for (uint8_t& b : src) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> dst(static_cast<std::size_t>(c.dw) * c.dh * 4, 0);
    fw::FrameScaler scaler;
    scaler.Scale(src.data(), c.sw, c.sh, static_cast<std::size_t>(c.sw) * 4, dst.data(), c.dw, c.dh,
                 static_cast<std::size_t>(c.dw) * 4);
    EXPECT_EQ(dst, Reference(src, c.sw, c.sh, c.dw, c.dh)) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
}

// The present reads the frame a strip at a time as the stretch asks for
// rows: they are asked for in order, top to bottom, and the result is the
// one from the whole frame.
TEST(FrameScale, RowsAreAskedForTopToBottom) {
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {{80, 60, 128, 96}, {800, 600, 1440, 1080}, {9, 6, 4, 3}, {1, 1, 3, 2}, {5, 4, 5, 4}};
  for (const Case& c : cases) {
    std::vector<uint8_t> src(static_cast<std::size_t>(c.sw) * c.sh * 4);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + i / 13);
    std::vector<int> asked;
    std::vector<uint8_t> strip(static_cast<std::size_t>(c.sw) * 4);
    std::vector<uint8_t> dst(static_cast<std::size_t>(c.dw) * c.dh * 4, 0);
    fw::FrameScaler scaler;
    scaler.Scale(
        [&](int r) {
          asked.push_back(r);
          // A buffer reused for every row, as the present's strip is.
          std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(r) * c.sw * 4, strip.size(), strip.begin());
          return static_cast<const uint8_t*>(strip.data());
        },
        c.sw, c.sh, dst.data(), c.dw, c.dh, static_cast<std::size_t>(c.dw) * 4);
    EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end())) << c.sw << "x" << c.sh;
    EXPECT_EQ(asked.front(), 0);
    EXPECT_EQ(asked.back(), c.sh - 1);
    EXPECT_EQ(dst, Reference(src, c.sw, c.sh, c.dw, c.dh)) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
}

}  // namespace
