#pragma once
// The framework's colour: 8-bit red, green and blue and an alpha channel in
// which 0 means opaque and 255 fully transparent. As a number it is
// 0xAARRGGBB, so a plain 0xRRGGBB is an opaque colour.

#include <cstdint>
#include <string>

namespace fw {

class Color {
 public:
  constexpr Color() noexcept = default;
  constexpr explicit Color(uint32_t value) noexcept : value_(value) {}

  [[nodiscard]] static constexpr Color RGB(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 0) noexcept {
    return Color((uint32_t(alpha) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
  }
  // Hue, saturation and value each in [0, 1].
  [[nodiscard]] static Color HSV(double h, double s, double v, uint8_t alpha = 0) noexcept;

  [[nodiscard]] constexpr uint8_t Red() const noexcept { return (value_ >> 16) & 0xff; }
  [[nodiscard]] constexpr uint8_t Green() const noexcept { return (value_ >> 8) & 0xff; }
  [[nodiscard]] constexpr uint8_t Blue() const noexcept { return value_ & 0xff; }
  [[nodiscard]] constexpr uint8_t Alpha() const noexcept { return (value_ >> 24) & 0xff; }
  [[nodiscard]] constexpr uint32_t ToInteger() const noexcept { return value_; }

  // "&hAARRGGBB", the framework's text form of a colour.
  [[nodiscard]] std::string ToString() const;

  friend constexpr bool operator==(Color a, Color b) noexcept { return a.value_ == b.value_; }

 private:
  uint32_t value_ = 0;
};

}  // namespace fw
