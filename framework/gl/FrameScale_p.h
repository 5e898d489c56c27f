#pragma once
// Smooth (bilinear) stretching of a shown frame on the CPU, for a canvas
// magnified to fill a full-screen window. GL's own linear blit costs several
// times as much on a software renderer; this one is separable and uses the
// processor's vector unit, so an 800 x 600 frame fills 1280 x 960 in one to
// two milliseconds.
//
// Pixels are 32 bits in any byte order (all four channels are treated
// alike). A destination pixel's centre maps to the source point
// ((x + 0.5) * sw / dw - 0.5, likewise for y), clamped at the edges, as
// GL's linear filtering samples it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fw {

class FrameScaler final {
 public:
  // Stretches src (sw x sh pixels, srcStride bytes a row) over dst (dw x dh,
  // dstStride bytes a row). Sizes of 0 do nothing.
  void Scale(const uint8_t* src, int sw, int sh, std::size_t srcStride, uint8_t* dst, int dw, int dh,
             std::size_t dstStride);
  // The same stretch with the source fetched a row at a time, so that it
  // need never be held whole: row(r) gives source row r's pixels. Rows are
  // asked for top to bottom (an edge row may be asked for twice running),
  // and a row's pixels are read before the next row is asked for.
  void Scale(const std::function<const uint8_t*(int)>& row, int sw, int sh, uint8_t* dst, int dw, int dh,
             std::size_t dstStride);

 private:
  // Per destination column: the left source column and the weight of the
  // right one (0..128); likewise per destination row. Kept between frames
  // of the same sizes.
  void Plan(int sw, int sh, int dw, int dh);
  void StretchRow(const uint8_t* pixels, int16_t* out) const;

  int sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
  // Left and right source column of each destination column, and the two
  // weights as a pair of 16-bit halves (left low, right high).
  std::vector<int32_t> columns_;
  std::vector<int32_t> columnWeights_;
  // The first destination columns whose two source columns lie side by side
  // (all but those at the right edge, where both are the last).
  int sideBySide_ = 0;
  // Upper and lower source row of each destination row, and their weights.
  std::vector<int32_t> rows_;
  std::vector<int32_t> rowWeights_;
  // Two source rows stretched across, as 8.7 fixed point per channel.
  std::vector<int16_t> upper_, lower_;
};

}  // namespace fw
