#pragma once
// The framework's block of raw bytes. Multi-byte values are read and written
// in the byte order that the block's LittleEndian flag names (little endian
// unless changed, as on the Intel machines the program was made for), so a
// block can be filled in one order and read in another. Every access is
// checked: an offset or length outside the block raises OutOfBoundsException.
// Callers that share a block hold it as fw::Ref<MemoryBlock>, which is also
// how a Variant holds one; the block itself stays a plain copyable value.

#include "framework/base/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class MemoryBlock final : public Object {
 public:
  MemoryBlock() = default;
  MemoryBlock(const MemoryBlock&) = default;
  MemoryBlock& operator=(const MemoryBlock&) = default;
  MemoryBlock(MemoryBlock&&) noexcept = default;
  MemoryBlock& operator=(MemoryBlock&&) noexcept = default;
  // A block of size bytes, all zero.
  explicit MemoryBlock(std::size_t size);
  // A block holding a copy of the bytes of a string.
  [[nodiscard]] static MemoryBlock FromString(std::string_view bytes);

  [[nodiscard]] std::size_t Size() const noexcept { return bytes_.size(); }
  // Grows with zero bytes or cuts at the end; the bytes that remain keep
  // their values. A failed allocation raises std::bad_alloc to the caller.
  void SetSize(std::size_t size);

  [[nodiscard]] bool LittleEndian() const noexcept { return littleEndian_; }
  void SetLittleEndian(bool littleEndian) noexcept { littleEndian_ = littleEndian; }

  // The whole block as a string of bytes.
  [[nodiscard]] std::string ToString() const;
  // The bytes themselves, for handing a packed array to a C interface. The
  // pointer is valid until the size changes.
  [[nodiscard]] const std::uint8_t* Data() const noexcept { return bytes_.data(); }
  [[nodiscard]] std::uint8_t* Data() noexcept { return bytes_.data(); }

  [[nodiscard]] std::uint8_t Byte(std::size_t offset) const;
  void SetByte(std::size_t offset, std::uint8_t value);
  [[nodiscard]] std::uint8_t UInt8Value(std::size_t offset) const;
  void SetUInt8Value(std::size_t offset, std::uint8_t value);
  [[nodiscard]] std::int8_t Int8Value(std::size_t offset) const;
  void SetInt8Value(std::size_t offset, std::int8_t value);
  [[nodiscard]] std::uint16_t UInt16Value(std::size_t offset) const;
  void SetUInt16Value(std::size_t offset, std::uint16_t value);
  [[nodiscard]] std::int16_t Int16Value(std::size_t offset) const;
  void SetInt16Value(std::size_t offset, std::int16_t value);
  [[nodiscard]] std::uint32_t UInt32Value(std::size_t offset) const;
  void SetUInt32Value(std::size_t offset, std::uint32_t value);
  [[nodiscard]] std::int32_t Int32Value(std::size_t offset) const;
  void SetInt32Value(std::size_t offset, std::int32_t value);
  [[nodiscard]] std::uint64_t UInt64Value(std::size_t offset) const;
  void SetUInt64Value(std::size_t offset, std::uint64_t value);
  [[nodiscard]] std::int64_t Int64Value(std::size_t offset) const;
  void SetInt64Value(std::size_t offset, std::int64_t value);
  // IEEE 754 single (4 bytes) and double (8 bytes) precision.
  [[nodiscard]] float SingleValue(std::size_t offset) const;
  void SetSingleValue(std::size_t offset, float value);
  [[nodiscard]] double DoubleValue(std::size_t offset) const;
  void SetDoubleValue(std::size_t offset, double value);

  // length bytes from offset, as they are (no byte order, no encoding).
  [[nodiscard]] std::string StringValue(std::size_t offset, std::size_t length) const;
  // Writes value into the length bytes from offset. A shorter value leaves
  // the rest of that range zero; a longer one raises OutOfBoundsException
  // rather than being cut, and the block is then unchanged.
  void SetStringValue(std::size_t offset, std::size_t length, std::string_view value);

  // Copies of part of the block; they keep this block's byte order.
  [[nodiscard]] MemoryBlock Left(std::size_t length) const;
  [[nodiscard]] MemoryBlock Mid(std::size_t offset) const;
  [[nodiscard]] MemoryBlock Mid(std::size_t offset, std::size_t length) const;
  [[nodiscard]] MemoryBlock Right(std::size_t length) const;

  // Blocks are equal when their bytes are; the byte-order flag is no part
  // of the content.
  friend bool operator==(const MemoryBlock& a, const MemoryBlock& b) noexcept {
    return a.bytes_ == b.bytes_;
  }

 private:
  void Check(std::size_t offset, std::size_t width) const;
  [[nodiscard]] std::uint64_t ReadUnsigned(std::size_t offset, std::size_t width) const;
  void WriteUnsigned(std::size_t offset, std::size_t width, std::uint64_t value);

  std::vector<std::uint8_t> bytes_;
  bool littleEndian_ = true;
};

}  // namespace fw
