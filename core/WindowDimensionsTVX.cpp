/*
 * Packs a window placement into a fixed run of bytes and reads it back. Both StringValue overloads
 * walk the same offset table, one through PutNumber and the other through GetNumber, so a change
 * to the layout has to reach both. EndianSwap works on the fields in memory and does not touch
 * packed bytes.
 */
#include "core/WindowDimensionsTVX.h"

namespace {

// Each value takes 8 bytes and its flag the one after, so records start 9 apart without padding;
// the last flag sits at 27 + 8 = 35, the final byte of Size.
constexpr std::size_t kTop = 0, kLeft = 9, kWidth = 18, kHeight = 27;

uint64_t Swap64(uint64_t v) {
  uint64_t out = 0;
  for (int i = 0; i < 8; ++i) out = (out << 8) | ((v >> (8 * i)) & 0xFF);
  return out;
}

// Shifting the value, not copying its memory, makes the result independent of the machine's own
// byte order: 258 stores 2 at at and 1 at at + 1 when little-endian, or 2 at at + 7 and 1 at at +
// 6 otherwise.
void PutNumber(std::string& bytes, std::size_t at, int64_t value, bool littleEndian) {
  auto v = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) {
    std::size_t index = littleEndian ? at + static_cast<std::size_t>(i) : at + 7 - static_cast<std::size_t>(i);
    bytes[index] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

int64_t GetNumber(const std::string& bytes, std::size_t at, bool littleEndian) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    std::size_t index = littleEndian ? at + static_cast<std::size_t>(i) : at + 7 - static_cast<std::size_t>(i);
    // The step through uint8_t stops a negative char from sign-extending and setting all the
    // higher bits.
    v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[index])) << (8 * i);
  }
  return static_cast<int64_t>(v);
}

}  // namespace

std::string WindowDimensionsTVX::StringValue(bool littleEndian) const {
  std::string bytes(Size, '\0');
  PutNumber(bytes, kTop, Top, littleEndian);
  bytes[kTop + 8] = TopGiven ? 1 : 0;
  PutNumber(bytes, kLeft, Left, littleEndian);
  bytes[kLeft + 8] = LeftGiven ? 1 : 0;
  PutNumber(bytes, kWidth, Width, littleEndian);
  bytes[kWidth + 8] = WidthGiven ? 1 : 0;
  PutNumber(bytes, kHeight, Height, littleEndian);
  bytes[kHeight + 8] = HeightGiven ? 1 : 0;
  return bytes;
}

void WindowDimensionsTVX::StringValue(bool littleEndian, std::string_view input) {
  std::string bytes(input.substr(0, Size));
  // GetNumber indexes fixed offsets without a check, so a short input has to be padded first.
  bytes.resize(Size, '\0');
  Top = GetNumber(bytes, kTop, littleEndian);
  TopGiven = bytes[kTop + 8] != 0;
  Left = GetNumber(bytes, kLeft, littleEndian);
  LeftGiven = bytes[kLeft + 8] != 0;
  Width = GetNumber(bytes, kWidth, littleEndian);
  WidthGiven = bytes[kWidth + 8] != 0;
  Height = GetNumber(bytes, kHeight, littleEndian);
  HeightGiven = bytes[kHeight + 8] != 0;
}

void WindowDimensionsTVX::EndianSwap() {
  for (int64_t* field : {&Top, &Left, &Width, &Height})
    *field = static_cast<int64_t>(Swap64(static_cast<uint64_t>(*field)));
}
