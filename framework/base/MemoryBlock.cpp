/*
 * Keeps a resizable run of bytes and reads or writes integers, floats and strings at byte offsets.
 * The integer and float accessors narrow down to ReadUnsigned and WriteUnsigned, which check the
 * range and then apply the byte-order flag. Signed and floating types are reinterpretations of the
 * unsigned value of the same width. String access and slicing bypass the byte order but use the
 * same range check, so a failed access throws before a byte is touched.
 */
#include "framework/base/MemoryBlock.h"

#include "framework/base/Exceptions.h"

#include <bit>
#include <cstring>

namespace fw {

MemoryBlock::MemoryBlock(std::size_t size) : bytes_(size, 0) {}

// The length comes from the view, so zero bytes inside the text are kept. The new block starts
// with the default byte order.
MemoryBlock MemoryBlock::FromString(std::string_view bytes) {
  MemoryBlock block;
  block.bytes_.assign(bytes.begin(), bytes.end());
  return block;
}

void MemoryBlock::SetSize(std::size_t size) { bytes_.resize(size, 0); }

std::string MemoryBlock::ToString() const { return std::string(bytes_.begin(), bytes_.end()); }

// The subtraction runs only once offset is known to be within the size. In a block of 8, offset 6
// with width 4 fails because 4 > 2, while offset 8 with width 0 passes.
void MemoryBlock::Check(std::size_t offset, std::size_t width) const {
  // Written so that a huge offset (a negative index passed in) cannot wrap.
  if (offset > bytes_.size() || width > bytes_.size() - offset) {
    throw OutOfBoundsException("MemoryBlock access of " + std::to_string(width) + " byte(s) at offset " +
                               std::to_string(offset) + " is outside a block of " +
                               std::to_string(bytes_.size()) + " byte(s)");
  }
}

// The value is assembled byte by byte, so the block's flag alone decides the
// order, whatever the order of the machine we run on.
std::uint64_t MemoryBlock::ReadUnsigned(std::size_t offset, std::size_t width) const {
  Check(offset, width);
  // Holds at most 8 bytes; a larger width would shift the first ones out.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Visits the most significant byte first. Little-endian bytes 34 12 are read from index 1,
    // then 0, giving 0x1234.
    std::size_t index = littleEndian_ ? offset + width - 1 - i : offset + i;
    value = (value << 8) | bytes_[index];
  }
  return value;
}

void MemoryBlock::WriteUnsigned(std::size_t offset, std::size_t width, std::uint64_t value) {
  Check(offset, width);
  for (std::size_t i = 0; i < width; ++i) {
    // Mirror of ReadUnsigned: the lowest byte goes out first, so the little-endian order counts up
    // from offset and the other counts down to it.
    std::size_t index = littleEndian_ ? offset + i : offset + width - 1 - i;
    bytes_[index] = static_cast<std::uint8_t>(value & 0xff);
    value >>= 8;
  }
}

std::uint8_t MemoryBlock::Byte(std::size_t offset) const { return static_cast<std::uint8_t>(ReadUnsigned(offset, 1)); }
void MemoryBlock::SetByte(std::size_t offset, std::uint8_t value) { WriteUnsigned(offset, 1, value); }
std::uint8_t MemoryBlock::UInt8Value(std::size_t offset) const { return Byte(offset); }
void MemoryBlock::SetUInt8Value(std::size_t offset, std::uint8_t value) { SetByte(offset, value); }
// The cast keeps the bits: 0xFF reads as -1.
std::int8_t MemoryBlock::Int8Value(std::size_t offset) const { return static_cast<std::int8_t>(Byte(offset)); }
void MemoryBlock::SetInt8Value(std::size_t offset, std::int8_t value) {
  SetByte(offset, static_cast<std::uint8_t>(value));
}

std::uint16_t MemoryBlock::UInt16Value(std::size_t offset) const {
  return static_cast<std::uint16_t>(ReadUnsigned(offset, 2));
}
void MemoryBlock::SetUInt16Value(std::size_t offset, std::uint16_t value) { WriteUnsigned(offset, 2, value); }
std::int16_t MemoryBlock::Int16Value(std::size_t offset) const {
  return static_cast<std::int16_t>(UInt16Value(offset));
}
void MemoryBlock::SetInt16Value(std::size_t offset, std::int16_t value) {
  SetUInt16Value(offset, static_cast<std::uint16_t>(value));
}

std::uint32_t MemoryBlock::UInt32Value(std::size_t offset) const {
  return static_cast<std::uint32_t>(ReadUnsigned(offset, 4));
}
void MemoryBlock::SetUInt32Value(std::size_t offset, std::uint32_t value) { WriteUnsigned(offset, 4, value); }
std::int32_t MemoryBlock::Int32Value(std::size_t offset) const {
  return static_cast<std::int32_t>(UInt32Value(offset));
}
void MemoryBlock::SetInt32Value(std::size_t offset, std::int32_t value) {
  SetUInt32Value(offset, static_cast<std::uint32_t>(value));
}

std::uint64_t MemoryBlock::UInt64Value(std::size_t offset) const { return ReadUnsigned(offset, 8); }
void MemoryBlock::SetUInt64Value(std::size_t offset, std::uint64_t value) { WriteUnsigned(offset, 8, value); }
std::int64_t MemoryBlock::Int64Value(std::size_t offset) const {
  return static_cast<std::int64_t>(UInt64Value(offset));
}
void MemoryBlock::SetInt64Value(std::size_t offset, std::int64_t value) {
  SetUInt64Value(offset, static_cast<std::uint64_t>(value));
}

// Reinterprets the bit pattern without numeric conversion, so the byte order applies to floats
// just as to integers.
float MemoryBlock::SingleValue(std::size_t offset) const { return std::bit_cast<float>(UInt32Value(offset)); }
void MemoryBlock::SetSingleValue(std::size_t offset, float value) {
  SetUInt32Value(offset, std::bit_cast<std::uint32_t>(value));
}
double MemoryBlock::DoubleValue(std::size_t offset) const { return std::bit_cast<double>(UInt64Value(offset)); }
void MemoryBlock::SetDoubleValue(std::size_t offset, double value) {
  SetUInt64Value(offset, std::bit_cast<std::uint64_t>(value));
}

std::string MemoryBlock::StringValue(std::size_t offset, std::size_t length) const {
  Check(offset, length);
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

void MemoryBlock::SetStringValue(std::size_t offset, std::size_t length, std::string_view value) {
  Check(offset, length);
  // Tested before the first write, so a value that is too long leaves the range as it was.
  if (value.size() > length) {
    throw OutOfBoundsException("MemoryBlock: a value of " + std::to_string(value.size()) +
                               " byte(s) does not fit the " + std::to_string(length) + " byte(s) given for it");
  }
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!value.empty()) std::memcpy(bytes_.data() + offset, value.data(), value.size());
  // With length 8 and a value of 3 bytes, this clears the last 5.
  if (length > value.size()) std::memset(bytes_.data() + offset + value.size(), 0, length - value.size());
}

MemoryBlock MemoryBlock::Mid(std::size_t offset, std::size_t length) const {
  MemoryBlock part = FromString(StringValue(offset, length));
  // FromString knows nothing of this block's flag, so it is carried over here.
  part.littleEndian_ = littleEndian_;
  return part;
}

MemoryBlock MemoryBlock::Mid(std::size_t offset) const {
  // Keeps the subtraction below from wrapping. An offset equal to the size passes and yields an
  // empty block.
  Check(offset, 0);
  return Mid(offset, bytes_.size() - offset);
}

MemoryBlock MemoryBlock::Left(std::size_t length) const { return Mid(0, length); }

MemoryBlock MemoryBlock::Right(std::size_t length) const {
  // Rejects a length above the size before the subtraction can wrap, so the error names the
  // requested length at offset 0.
  Check(0, length);
  return Mid(bytes_.size() - length, length);
}

}  // namespace fw
