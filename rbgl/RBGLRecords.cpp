/*
 * Turns records into byte strings and back by copying their memory whole, which works because they
 * are packed and hold plain values only. For big-endian, writing swaps a copy on its way out,
 * while reading swaps the record itself after the bytes are in. The indexed matrix has checked
 * access instead.
 */
#include "rbgl/RBGLRecords.h"

#include "framework/base/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace RBGL {

namespace {

// Works byte by byte, so the field needs no alignment: 01 02 03 04 becomes 04 03 02 01.
void Swap(void* field, std::size_t width) {
  auto* b = static_cast<uint8_t*>(field);
  std::reverse(b, b + width);
}

template <class R>
std::string ToBytes(const R& record, bool littleEndian) {
  // The swap is done on a copy, as the caller's record must stay in machine order.
  R copy = record;
  if (!littleEndian) copy.EndianSwap();
  return std::string(reinterpret_cast<const char*>(&copy), sizeof(R));
}

// Copies as many bytes as both hold; a short string leaves the rest as it was.
template <class R>
void FromBytes(R& record, const std::string& bytes, bool littleEndian) {
  // The smaller size bounds the copy: of a 20-byte string, a 16-byte rectangle takes the first 16.
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(R)));
  if (!littleEndian) record.EndianSwap();
}

}  // namespace

std::string private_rect_2ui::StringValue(bool le) const { return ToBytes(*this, le); }
void private_rect_2ui::SetStringValue(const std::string& b, bool le) { FromBytes(*this, b, le); }
void private_rect_2ui::EndianSwap() {
  Swap(&left, 4);
  Swap(&top, 4);
  Swap(&width, 4);
  Swap(&height, 4);
}

void private_vector_2f::EndianSwap() {
  Swap(&x, 4);
  Swap(&y, 4);
}

// Colours have single-byte fields and an empty EndianSwap, so both byte orders give the same
// string.
std::string private_color_3ub::StringValue(bool le) const { return ToBytes(*this, le); }
void private_color_3ub::SetStringValue(const std::string& b, bool le) { FromBytes(*this, b, le); }
std::string private_color_4ub::StringValue(bool le) const { return ToBytes(*this, le); }
void private_color_4ub::SetStringValue(const std::string& b, bool le) { FromBytes(*this, b, le); }

std::string private_scalar_matrix_data::StringValue(bool le) const { return ToBytes(*this, le); }
void private_scalar_matrix_data::SetStringValue(const std::string& b, bool le) {
  FromBytes(*this, b, le);
}
void private_scalar_matrix_data::EndianSwap() {
  auto* d = reinterpret_cast<uint8_t*>(this);
  // Packing puts element i at byte 8 * i; the last, 15, covers bytes 120 to 127 of 128.
  for (int i = 0; i < 16; ++i) Swap(d + 8 * i, 8);
}

double private_array_matrix_data::Element(int64_t index) const {
  // The index is signed, so negative values must be refused as well as those above 15.
  if (index < 0 || index > 15) throw fw::OutOfBoundsException();
  return m[index];
}
void private_array_matrix_data::SetElement(int64_t index, double value) {
  if (index < 0 || index > 15) throw fw::OutOfBoundsException();
  m[index] = value;
}

std::string RBGLContextOptions::StringValue(bool le) const { return ToBytes(*this, le); }
void RBGLContextOptions::SetStringValue(const std::string& b, bool le) { FromBytes(*this, b, le); }

std::string RBGLPictureOptions::StringValue(bool le) const { return ToBytes(*this, le); }
void RBGLPictureOptions::SetStringValue(const std::string& b, bool le) { FromBytes(*this, b, le); }
// Stretch and Mipmapped are one byte each and need no swap; they put WrapX at the unaligned offset
// 2.
void RBGLPictureOptions::EndianSwap() {
  Swap(&WrapX, 4);
  Swap(&WrapY, 4);
  Swap(&Upscaling, 4);
  Swap(&Downscaling, 4);
}

}  // namespace RBGL
