#pragma once
// The library's colour: red, green, blue and alpha bytes stored exactly as
// GL's unsigned-byte RGBA colour, so that binding it is one glColor4ubv on
// the stored bytes. Alpha 255 is opaque (unlike fw::Color, where alpha 0 is
// opaque). A colour never changes after it is made; Blend, TimesOpacity and
// WithOpacity return new colours. Colours are values: there is no nil colour.

#include "rbgl/RBGLRecords.h"

#include "framework/base/Color.h"

#include <cstdint>

namespace RBGL {

class RBGLColor final {
 public:
  // Transparent black.
  RBGLColor() noexcept = default;
  // Red, green and blue of the framework colour; alpha = the low 8 bits of
  // opacity x 255 truncated toward zero (1.5 gives 126: nothing clamps).
  RBGLColor(fw::Color colour, double opacity) noexcept;
  // A grey: red = green = blue = the low 8 bits of grey.
  RBGLColor(int64_t grey, int64_t alpha) noexcept;
  // Each channel the low 8 bits of its argument.
  RBGLColor(int64_t red, int64_t green, int64_t blue, int64_t alpha) noexcept;
  // The four bytes at the address: red, green, blue, alpha.
  explicit RBGLColor(const uint8_t* bytes) noexcept;
  // From a framework colour: its red, green and blue, alpha 255.
  explicit RBGLColor(fw::Color colour) noexcept;
  // From the records; the three-byte record leaves alpha at 0.
  explicit RBGLColor(const private_color_3ub& rgb) noexcept;
  explicit RBGLColor(const private_color_4ub& rgba) noexcept;
  // From an integer whose low 32 bits read 0xRRGGBBAA.
  [[nodiscard]] static RBGLColor FromInteger(int64_t value) noexcept;

  // The framework colour of red, green and blue, opaque; alpha is not carried.
  [[nodiscard]] fw::Color ToColor() const noexcept;
  [[nodiscard]] private_color_3ub To3ub() const noexcept;
  [[nodiscard]] const private_color_4ub& To4ub() const noexcept { return c_; }

  // Makes this colour the one the next drawn shape takes. GL hears of it
  // inside that shape's glBegin (private_send_color): the software
  // renderer flushes its pipeline on a colour change between a matrix
  // change and a draw, but not on one inside the shape.
  void Bind() const noexcept;

  // Mixes towards other by amount (clamped to 0 ... 1): this channel x (1 - t)
  // plus other's share rounded up, truncated. keepAlpha keeps this alpha.
  [[nodiscard]] RBGLColor Blend(const RBGLColor& other, double amount, bool keepAlpha) const noexcept;
  // Byte-wise order of red, green, blue, alpha: negative, 0 or positive.
  [[nodiscard]] int Compare(const RBGLColor& other) const noexcept;
  friend bool operator==(const RBGLColor& a, const RBGLColor& b) noexcept { return a.Compare(b) == 0; }

  // Alpha = the low 8 bits of alpha x factor, truncated.
  [[nodiscard]] RBGLColor TimesOpacity(double factor) const noexcept;
  // Alpha = the low 8 bits of opacity x 255, truncated.
  [[nodiscard]] RBGLColor WithOpacity(double opacity) const noexcept;

  [[nodiscard]] int Red() const noexcept { return c_.r; }
  [[nodiscard]] int Green() const noexcept { return c_.g; }
  [[nodiscard]] int Blue() const noexcept { return c_.b; }
  [[nodiscard]] int Alpha() const noexcept { return c_.a; }
  // Alpha / 255.
  [[nodiscard]] double Opacity() const noexcept { return c_.a / 255.0; }
  // The rounded mean of red, green and blue, computed once.
  [[nodiscard]] int64_t Luminance() const noexcept;

 private:
  private_color_4ub c_;
  mutable int64_t luminance_ = -1;
};

}  // namespace RBGL
