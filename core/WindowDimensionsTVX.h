#pragma once
// A requested window placement: each value is applied only when its flag is
// set. Kept in the preferences as its 36-byte packed form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct WindowDimensionsTVX {
  static constexpr std::size_t Size = 36;

  int64_t Top = 0;
  bool TopGiven = false;
  int64_t Left = 0;
  bool LeftGiven = false;
  int64_t Width = 0;
  bool WidthGiven = false;
  int64_t Height = 0;
  bool HeightGiven = false;

  // The 36 packed bytes, each 64-bit field in the byte order named.
  [[nodiscard]] std::string StringValue(bool littleEndian) const;
  // Takes the packed bytes back. Bytes beyond 36 are ignored and missing
  // ones read as zero, so a damaged stored value never raises.
  void StringValue(bool littleEndian, std::string_view bytes);
  // Reverses the byte order of the four 64-bit fields; the flags stay.
  void EndianSwap();

  friend bool operator==(const WindowDimensionsTVX&, const WindowDimensionsTVX&) = default;
};
