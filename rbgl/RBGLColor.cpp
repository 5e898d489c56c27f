#include "rbgl/RBGLColor.h"

#include "rbgl/RBGL.h"
#include "rbgl/RBGL_p.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace RBGL {

namespace {

uint8_t Low8(int64_t v) noexcept { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFF); }

// Truncates toward zero and keeps the low 8 bits; values GL cannot hold as
// an integer (not-a-number, huge factors) give 0 rather than undefined
// behaviour.
uint8_t TruncLow8(double v) noexcept {
  if (!std::isfinite(v) || std::fabs(v) > 9.0e18) return 0;
  return Low8(static_cast<int64_t>(v));
}

// The colour bound last and not yet handed to GL.
thread_local private_color_4ub gPendingColor{255, 255, 255, 255};
thread_local bool gColorPending = false;
// GL's current colour in the current context, once known: what a shape
// drawn without a new colour is sent again (see private_send_color).
thread_local private_color_4ub gSentColor{255, 255, 255, 255};
thread_local bool gSentKnown = false;

}  // namespace

RBGLColor::RBGLColor(fw::Color colour, double opacity) noexcept {
  c_ = {colour.Red(), colour.Green(), colour.Blue(), TruncLow8(opacity * 255.0)};
}

RBGLColor::RBGLColor(int64_t grey, int64_t alpha) noexcept : luminance_(grey) {
  c_ = {Low8(grey), Low8(grey), Low8(grey), Low8(alpha)};
}

RBGLColor::RBGLColor(int64_t red, int64_t green, int64_t blue, int64_t alpha) noexcept {
  c_ = {Low8(red), Low8(green), Low8(blue), Low8(alpha)};
}

RBGLColor::RBGLColor(const uint8_t* bytes) noexcept { c_ = {bytes[0], bytes[1], bytes[2], bytes[3]}; }

RBGLColor::RBGLColor(fw::Color colour) noexcept {
  c_ = {colour.Red(), colour.Green(), colour.Blue(), 255};
}

RBGLColor::RBGLColor(const private_color_3ub& rgb) noexcept { c_ = {rgb.r, rgb.g, rgb.b, 0}; }
RBGLColor::RBGLColor(const private_color_4ub& rgba) noexcept : c_(rgba) {}

RBGLColor RBGLColor::FromInteger(int64_t value) noexcept {
  const auto v = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  return RBGLColor(private_color_4ub{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                     static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

fw::Color RBGLColor::ToColor() const noexcept { return fw::Color::RGB(c_.r, c_.g, c_.b, 0); }
private_color_3ub RBGLColor::To3ub() const noexcept { return {c_.r, c_.g, c_.b}; }

void RBGLColor::Bind() const noexcept {
  gPendingColor = c_;
  gColorPending = true;
}

bool private_color_opaque() noexcept {
  if (gColorPending) return gPendingColor.a == 255;
  if (gSentKnown) return gSentColor.a == 255;
  GLfloat colour[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  return colour[3] >= 1.0f;
}

bool private_transform_is_exact() noexcept {
  GLfloat m[16], p[16];
  GLint viewport[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  glGetIntegerv(GL_VIEWPORT, viewport);
  auto near = [](double a, double b) { return std::fabs(a - b) < 1e-4; };
  // Model view: a translation only. Projection: an orthographic one whose
  // scale is one pixel of the viewport per unit, y either way up.
  return near(m[0], 1) && near(m[5], 1) && near(m[1], 0) && near(m[4], 0) && near(p[1], 0) && near(p[4], 0) &&
         near(p[3], 0) && near(p[7], 0) && near(p[15], 1) && near(p[0] * viewport[2] / 2.0, 1) &&
         near(std::fabs(p[5]) * viewport[3] / 2.0, 1);
}

bool private_color_white() noexcept {
  if (gColorPending) return gPendingColor.r == 255 && gPendingColor.g == 255 && gPendingColor.b == 255 && gPendingColor.a == 255;
  if (gSentKnown) return gSentColor.r == 255 && gSentColor.g == 255 && gSentColor.b == 255 && gSentColor.a == 255;
  GLfloat colour[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  return colour[0] >= 1.0f && colour[1] >= 1.0f && colour[2] >= 1.0f && colour[3] >= 1.0f;
}

void private_send_color() noexcept {
  if (gColorPending) {
    gSentColor = gPendingColor;
    gSentKnown = true;
    gColorPending = false;
  }
  // Sent with every shape, changed or not: the software renderer builds
  // its vertex and pixel code for the attributes a batch carries, so a
  // shape with a colour of its own and one without would each cost a
  // compile of their own (tens of milliseconds on a first start).
  if (gSentKnown) glColor4ubv(&gSentColor.r);
}

void private_learn_current_color() noexcept {
  GLfloat colour[4] = {1, 1, 1, 1};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  auto byte = [](GLfloat v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  gSentColor = {byte(colour[0]), byte(colour[1]), byte(colour[2]), byte(colour[3])};
  gSentKnown = true;
}

RBGLColor RBGLColor::Blend(const RBGLColor& other, double amount, bool keepAlpha) const noexcept {
  const double t = std::isnan(amount) ? 0.0 : std::min(1.0, std::max(0.0, amount));
  auto mix = [t](int mine, int theirs) {
    return static_cast<int64_t>(mine * (1.0 - t) + std::ceil(theirs * t));
  };
  return RGBA(static_cast<uint8_t>(mix(c_.r, other.c_.r)), static_cast<uint8_t>(mix(c_.g, other.c_.g)),
              static_cast<uint8_t>(mix(c_.b, other.c_.b)),
              keepAlpha ? c_.a : static_cast<uint8_t>(mix(c_.a, other.c_.a)));
}

int RBGLColor::Compare(const RBGLColor& other) const noexcept {
  const uint8_t a[4] = {c_.r, c_.g, c_.b, c_.a};
  const uint8_t b[4] = {other.c_.r, other.c_.g, other.c_.b, other.c_.a};
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

RBGLColor RBGLColor::TimesOpacity(double factor) const noexcept {
  RBGLColor out(c_);
  out.c_.a = TruncLow8(c_.a * factor);
  return out;
}

RBGLColor RBGLColor::WithOpacity(double opacity) const noexcept {
  RBGLColor out(c_);
  out.c_.a = TruncLow8(opacity * 255.0);
  return out;
}

int64_t RBGLColor::Luminance() const noexcept {
  if (luminance_ == -1) luminance_ = (int64_t(c_.r) + c_.g + c_.b + 1) / 3;
  return luminance_;
}

}  // namespace RBGL
