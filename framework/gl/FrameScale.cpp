#include "framework/gl/FrameScale_p.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fw {

namespace {

// Weights are sevenths of a unit shift: 128 is the whole pixel, so a
// stretched row holds channels as 8.7 fixed point within a signed 16 bits.
constexpr int kOne = 128;

// For each destination position of `to`, the two source positions of
// `from` and the packed weight pair.
void Map(int from, int to, std::vector<int32_t>& positions, std::vector<int32_t>& weights) {
  positions.resize(static_cast<std::size_t>(to) * 2);
  weights.resize(static_cast<std::size_t>(to));
  const double ratio = static_cast<double>(from) / static_cast<double>(to);
  for (int d = 0; d < to; ++d) {
    const double at = std::max(0.0, (d + 0.5) * ratio - 0.5);
    int first = static_cast<int>(at);
    int far = static_cast<int>(std::lround((at - first) * kOne));
    if (far == kOne) {
      ++first;
      far = 0;
    }
    if (first >= from - 1) {
      first = from - 1;
      far = 0;
    }
    const int second = std::min(first + 1, from - 1);
    positions[static_cast<std::size_t>(d) * 2] = first;
    positions[static_cast<std::size_t>(d) * 2 + 1] = second;
    weights[static_cast<std::size_t>(d)] = (kOne - far) | (far << 16);
  }
}

}  // namespace

void FrameScaler::Plan(int sw, int sh, int dw, int dh) {
  if (sw == sw_ && sh == sh_ && dw == dw_ && dh == dh_) return;
  sw_ = sw;
  sh_ = sh;
  dw_ = dw;
  dh_ = dh;
  Map(sw, dw, columns_, columnWeights_);
  sideBySide_ = 0;
  while (sideBySide_ < dw && columns_[std::size_t(sideBySide_) * 2 + 1] == columns_[std::size_t(sideBySide_) * 2] + 1)
    ++sideBySide_;
  Map(sh, dh, rows_, rowWeights_);
  // Room for a whole vector past the last pixel.
  upper_.assign(static_cast<std::size_t>(dw) * 4 + 16, 0);
  lower_.assign(static_cast<std::size_t>(dw) * 4 + 16, 0);
}

void FrameScaler::StretchRow(const uint8_t* pixels, int16_t* out) const {
  const __m128i zero = _mm_setzero_si128();
  const int32_t* cols = columns_.data();
  const int32_t* weights = columnWeights_.data();
  int x = 0;
  for (; x + 2 <= sideBySide_; x += 2) {
    // Both source pixels of two destination pixels, each pair side by side
    // and read in one load, their bytes paired channel by channel, then
    // each pair weighted and summed.
    const __m128i one = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + std::size_t(cols[2 * x]) * 4));
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + std::size_t(cols[2 * x + 2]) * 4));
    // Lefts in the low half, rights in the high half.
    const __m128i sorted = _mm_shuffle_epi32(_mm_unpacklo_epi64(one, two), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i paired = _mm_unpacklo_epi8(sorted, _mm_unpackhi_epi64(sorted, sorted));
    const __m128i first = _mm_madd_epi16(_mm_unpacklo_epi8(paired, zero), _mm_set1_epi32(weights[x]));
    const __m128i second = _mm_madd_epi16(_mm_unpackhi_epi8(paired, zero), _mm_set1_epi32(weights[x + 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(x) * 4),
                     _mm_packs_epi32(first, second));
  }
  // The rest: a column left over from the pairs, and the right edge, where
  // both source pixels are the last one.
  for (; x < dw_; ++x) {
    const uint8_t* a = pixels + static_cast<std::size_t>(cols[2 * x]) * 4;
    const uint8_t* b = pixels + static_cast<std::size_t>(cols[2 * x + 1]) * 4;
    const int wa = weights[x] & 0xFFFF, wb = weights[x] >> 16;
    for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<int16_t>(a[c] * wa + b[c] * wb);
  }
}

void FrameScaler::Scale(const uint8_t* src, int sw, int sh, std::size_t srcStride, uint8_t* dst, int dw, int dh,
                        std::size_t dstStride) {
  Scale([src, srcStride](int r) { return src + srcStride * static_cast<std::size_t>(r); }, sw, sh, dst, dw, dh,
        dstStride);
}

void FrameScaler::Scale(const std::function<const uint8_t*(int)>& row, int sw, int sh, uint8_t* dst, int dw, int dh,
                        std::size_t dstStride) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  Plan(sw, sh, dw, dh);
  // The source rows now stretched into the upper and lower buffers.
  int upperRow = -1, lowerRow = -1;
  const __m128i round = _mm_set1_epi32(1 << 13);
  for (int y = 0; y < dh; ++y) {
    const int top = rows_[static_cast<std::size_t>(y) * 2];
    const int bottom = rows_[static_cast<std::size_t>(y) * 2 + 1];
    if (top != upperRow) {
      if (top == lowerRow) {
        std::swap(upper_, lower_);
        std::swap(upperRow, lowerRow);
      } else {
        StretchRow(row(top), upper_.data());
        upperRow = top;
      }
    }
    if (bottom != lowerRow) {
      StretchRow(row(bottom), lower_.data());
      lowerRow = bottom;
    }
    const int32_t weight = rowWeights_[static_cast<std::size_t>(y)];
    const __m128i w = _mm_set1_epi32(weight);
    const int16_t* u = upper_.data();
    const int16_t* l = lower_.data();
    uint8_t* out = dst + dstStride * static_cast<std::size_t>(y);
    // Four pixels a round: each channel of the upper row paired with the
    // lower one's, weighted, summed and brought back to 8 bits.
    auto blend = [&](std::ptrdiff_t at) {
      const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at));
      const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + at));
      const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(up, down), w), round), 14);
      const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(up, down), w), round), 14);
      return _mm_packs_epi32(lo, hi);
    };
    int x = 0;
    for (; x + 4 <= dw; x += 4) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * 4;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(blend(at), blend(at + 8)));
    }
    const int wu = weight & 0xFFFF, wl = weight >> 16;
    for (; x < dw; ++x)
      for (int c = 0; c < 4; ++c) {
        const int at = x * 4 + c;
        out[at] = static_cast<uint8_t>(std::clamp((u[at] * wu + l[at] * wl + (1 << 13)) >> 14, 0, 255));
      }
  }
}

}  // namespace fw
