#pragma once
// The library's records: plain values laid out without gaps, fields in
// declaration order, multi-byte fields in the machine's (little-endian)
// order. StringValue gives a record's bytes (byte-swapped first when asked
// for big-endian) and takes them back; EndianSwap reverses every multi-byte
// field in place.

#include <cstdint>
#include <string>

namespace RBGL {

#pragma pack(push, 1)

// A rectangle of a GL surface in top-down pixels.
struct private_rect_2ui {
  uint32_t left = 0, top = 0, width = 0, height = 0;
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  void SetStringValue(const std::string& bytes, bool littleEndian);
  void EndianSwap();
};

struct private_vector_2f {
  float x = 0, y = 0;
  void EndianSwap();
};

struct private_color_3ub {
  uint8_t r = 0, g = 0, b = 0;
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  void SetStringValue(const std::string& bytes, bool littleEndian);
  void EndianSwap() {}
};

struct private_color_4ub {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  void SetStringValue(const std::string& bytes, bool littleEndian);
  void EndianSwap() {}
};

// A matrix's 16 elements in GL's column-major order, as a value.
struct private_scalar_matrix_data {
  double m0 = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, m6 = 0, m7 = 0;
  double m8 = 0, m9 = 0, m10 = 0, m11 = 0, m12 = 0, m13 = 0, m14 = 0, m15 = 0;
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  void SetStringValue(const std::string& bytes, bool littleEndian);
  void EndianSwap();
};

// The same 16 elements as an indexed array whose accessor checks the index.
struct private_array_matrix_data {
  double m[16] = {};
  // OutOfBoundsException for an index outside 0 ... 15.
  [[nodiscard]] double Element(int64_t index) const;
  void SetElement(int64_t index, double value);
};

// How a GL context is made: samples per pixel (0: no multisampling) and the
// bits of the depth, stencil and accumulation buffers.
struct RBGLContextOptions {
  uint8_t Samples = 0;
  uint8_t DepthBits = 0;
  uint8_t StencilBits = 0;
  uint8_t AccumulationBits = 0;
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  void SetStringValue(const std::string& bytes, bool littleEndian);
  void EndianSwap() {}
};

// How a picture's textures are made: stretched (instead of padded) to
// powers of two, mipmapped, wrap modes across and down, and the up- and
// down-scaling filters, all as the GL constants themselves.
struct RBGLPictureOptions {
  bool Stretch = false;
  bool Mipmapped = false;
  uint32_t WrapX = 0;
  uint32_t WrapY = 0;
  uint32_t Upscaling = 0;
  uint32_t Downscaling = 0;
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  void SetStringValue(const std::string& bytes, bool littleEndian);
  void EndianSwap();
};

#pragma pack(pop)

static_assert(sizeof(private_rect_2ui) == 16);
static_assert(sizeof(private_vector_2f) == 8);
static_assert(sizeof(private_color_3ub) == 3);
static_assert(sizeof(private_color_4ub) == 4);
static_assert(sizeof(private_scalar_matrix_data) == 128);
static_assert(sizeof(private_array_matrix_data) == 128);
static_assert(sizeof(RBGLContextOptions) == 4);
static_assert(sizeof(RBGLPictureOptions) == 18);

}  // namespace RBGL
