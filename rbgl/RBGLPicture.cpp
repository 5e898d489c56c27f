#include "rbgl/RBGLPicture.h"

#include "rbgl/RBGL.h"
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLOptions.h"

#include "framework/Exceptions.h"
#include "framework/Graphics.h"
#include "framework/PackedBytes.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace RBGL {

namespace {

// Texels [x0, x1) across and [y0, y1) down a texture; empty when x0 == x1.
struct TexelBox {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

}  // namespace

// The pixel data of a picture and its copies: either bytes kept for the
// picture's life, or a way to make them again for each upload.
struct RBGLPicture::Pixels {
  std::shared_ptr<const std::vector<uint8_t>> kept;
  std::function<std::vector<uint8_t>()> make;

  static std::shared_ptr<Pixels> Keeping(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    auto p = std::make_shared<Pixels>();
    p->kept = std::move(bytes);
    return p;
  }
  static std::shared_ptr<Pixels> Making(std::function<std::vector<uint8_t>()> make) {
    auto p = std::make_shared<Pixels>();
    p->make = std::move(make);
    return p;
  }
  // The bytes, made afresh (and dropped with the last reference) unless kept.
  [[nodiscard]] std::shared_ptr<const std::vector<uint8_t>> Bytes() const {
    if (kept) return kept;
    return std::make_shared<const std::vector<uint8_t>>(make());
  }
  const std::vector<uint8_t>& Keep() {
    if (!kept) kept = Bytes();
    return *kept;
  }

  // Where the texture's alpha is not zero, read from the bytes of the first
  // upload; formats with alpha only.
  std::optional<TexelBox> coverage;
};

namespace {

constexpr int64_t kLargestReadBack = 16384;
// Opaque draws pixel for pixel before a picture gets a copy to draw them from.
constexpr uint32_t kPlainDrawsBeforeCopy = 30;
constexpr double kDegreesPerRadian = 57.2957795;

// One textured quad, texture corners (s0, t0) at the top left and (s1, t1)
// at the bottom right.
void TexturedQuad(double left, double top, double right, double bottom, double s0, double t0,
                  double s1, double t1) {
  glBegin(GL_QUADS);
  private_send_color();
  glTexCoord2d(s0, t0);
  glVertex2d(left, top);
  glTexCoord2d(s1, t0);
  glVertex2d(right, top);
  glTexCoord2d(s1, t1);
  glVertex2d(right, bottom);
  glTexCoord2d(s0, t1);
  glVertex2d(left, bottom);
  glEnd();
}

// The same quad with its corners placed on the CPU.
void PlacedQuad(const RBGLPlacement& m, float left, float top, float right, float bottom, double s0, double t0,
                double s1, double t1) {
  const struct {
    float u, v;
    double s, t;
  } corners[] = {{left, top, s0, t0}, {right, top, s1, t0}, {right, bottom, s1, t1}, {left, bottom, s0, t1}};
  glBegin(GL_QUADS);
  private_send_color();
  for (const auto& k : corners) {
    float x = 0, y = 0;
    m.Apply(k.u, k.v, x, y);
    glTexCoord2d(k.s, k.t);
    glVertex2f(x, y);
  }
  glEnd();
}

// The cache's weak reference to a picture object, held as a value.
class PictureWeakRef final : public fw::Object {
 public:
  explicit PictureWeakRef(const fw::Ref<RBGLPicture>& p) : ref(p) {}
  fw::WeakRef<RBGLPicture> ref;
};

fw::Ref<RBGLCache>& CacheSlot() {
  // Lives to the end of the process, never torn down with the statics.
  static auto* slot = new fw::Ref<RBGLCache>();
  return *slot;
}

fw::Ref<RBGLCache> EnsureCache() {
  fw::Ref<RBGLCache>& slot = CacheSlot();
  if (slot.IsNil()) slot = fw::New<RBGLCache>();
  return slot;
}

int64_t BytesPerPixel(uint32_t format) {
  switch (format) {
    case RBGLPicture::kAlpha: return 1;
    case RBGLPicture::kRGB: return 3;
    case RBGLPicture::kRGBA: return 4;
    case RBGLPicture::kLuminance: return 1;
    case RBGLPicture::kLuminanceAlpha: return 2;
    default: return 0;
  }
}

void CheckFormat(int64_t format) {
  if (format < RBGLPicture::kAlpha || format > RBGLPicture::kLuminanceAlpha)
    throw RBGLException("Unsupported image format");
}

// The texels of `bytes` (width x height pixels of `size` bytes, the alpha
// at byte `alpha` of each) whose alpha is not zero.
TexelBox AlphaCoverage(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, int64_t size,
                       int64_t alpha) {
  TexelBox box{width, height, 0, 0};
  const auto stride = static_cast<std::size_t>(size);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * width * stride + static_cast<std::size_t>(alpha);
    uint32_t first = 0;
    while (first < width && row[first * stride] == 0) ++first;
    if (first == width) continue;
    uint32_t last = width - 1;
    while (row[last * stride] == 0) --last;
    box.x0 = std::min(box.x0, first);
    box.x1 = std::max(box.x1, last + 1);
    box.y0 = std::min(box.y0, y);
    box.y1 = y + 1;
  }
  if (box.x1 == 0) return {};
  return box;
}

// Whether a fragment of alpha zero from the bound texture leaves the target
// as it was, under the current GL state: discarded by the alpha test, or
// blended in with nothing of its own and no depth or stencil written.
// `blending` is whether the draw blends.
bool ClearTexelsLeaveNoTrace(bool blending) {
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  // The fragment's alpha is the texel's, or the texel's times the colour's.
  if (mode != GL_MODULATE && mode != GL_REPLACE) return false;
  if (glIsEnabled(GL_ALPHA_TEST)) {
    GLint func = 0;
    GLfloat ref = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    if (func == GL_GREATER && ref >= 0.0f) return true;
  }
  if (!blending || glIsEnabled(GL_COLOR_LOGIC_OP) || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST))
    return false;
  GLint srcRGB = 0, dstRGB = 0, dstAlpha = 0, equationRGB = 0, equationAlpha = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &srcRGB);
  glGetIntegerv(GL_BLEND_DST_RGB, &dstRGB);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRGB);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
  // The source's alpha (zero) times whatever factor adds nothing to the
  // target's alpha; its colour must be weighed by that alpha or by zero,
  // and the target's own kept whole.
  auto keepsTarget = [](GLint f) { return f == GL_ONE_MINUS_SRC_ALPHA || f == GL_ONE; };
  return equationRGB == GL_FUNC_ADD && equationAlpha == GL_FUNC_ADD &&
         (srcRGB == GL_SRC_ALPHA || srcRGB == GL_ZERO) && keepsTarget(dstRGB) && keepsTarget(dstAlpha);
}

// Cuts one side of a quad down to the texture coordinates [lo, hi]: the
// quad runs from p0 to p1 on the screen as its coordinate runs from c0 to
// c1. False when no part of it is left.
bool TrimSide(double lo, double hi, double& p0, double& p1, double& c0, double& c1) {
  if (c0 == c1) return true;
  const double n0 = std::clamp(c0, lo, hi), n1 = std::clamp(c1, lo, hi);
  if (n0 == n1) return false;
  const double scale = (p1 - p0) / (c1 - c0);
  const double q0 = p0 + (n0 - c0) * scale, q1 = p0 + (n1 - c0) * scale;
  p0 = q0, p1 = q1, c0 = n0, c1 = n1;
  return true;
}

// Whole part toward zero as a 32-bit integer, without undefined behaviour
// for values out of range.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Reads red, green and blue of a pixel of a framework picture: straight
// from its rows at 24 and 32 bits, through its pixel access otherwise.
class PixelReader {
 public:
  explicit PixelReader(const fw::Picture& p) : p_(p), bpp_(p.BytesPerPixel()) {}
  void Row(int y) { row_ = bpp_ >= 3 ? p_.ScanLine(y) : nullptr, y_ = y; }
  void Get(int x, uint8_t& r, uint8_t& g, uint8_t& b) const {
    if (row_) {
      const uint8_t* px = row_ + x * bpp_;
      r = px[0], g = px[1], b = px[2];
    } else {
      fw::Color c = p_.Pixel(x, y_);
      r = c.Red(), g = c.Green(), b = c.Blue();
    }
  }

 private:
  const fw::Picture& p_;
  int bpp_;
  const uint8_t* row_ = nullptr;
  int y_ = 0;
};

std::vector<uint8_t> PictureData(const fw::Ref<fw::Picture>& picture, uint32_t format);

}  // namespace

RBGLPictureOptions RBGLPicture::DefaultOptions() noexcept {
  RBGLPictureOptions o;
  o.Stretch = false;
  o.Mipmapped = true;
  o.WrapX = static_cast<uint32_t>(RBGLWrapMode::Clamp);
  o.WrapY = static_cast<uint32_t>(RBGLWrapMode::Clamp);
  o.Upscaling = static_cast<uint32_t>(RBGLScalingMode::Linear);
  o.Downscaling = static_cast<uint32_t>(RBGLScalingMode::Linear);
  return o;
}

RBGLPicture::RBGLPicture(Uninitialised) noexcept
    : ids_by_context_(std::make_shared<std::unordered_map<uint64_t, uint32_t>>()),
      copies_by_context_(std::make_shared<CopyTextures>()),
      states_by_context_(std::make_shared<std::unordered_map<uint64_t, private_texture_state>>()) {}

RBGLPicture::RBGLPicture(const fw::Ref<fw::Picture>& picture, int64_t format)
    : RBGLPicture(picture, format, DefaultOptions()) {}

RBGLPicture::RBGLPicture(const fw::Ref<fw::Picture>& picture, int64_t format,
                         const RBGLPictureOptions& options)
    : RBGLPicture(Uninitialised{}) {
  InitFromPicture(picture, format, options);
}

RBGLPicture::RBGLPicture(const fw::Ref<fw::Picture>& picture, const RBGLPictureOptions& options)
    : RBGLPicture(Uninitialised{}) {
  InitChoosingFormat(picture, options, false);
}

void RBGLPicture::InitChoosingFormat(const fw::Ref<fw::Picture>& picture, const RBGLPictureOptions& options,
                                     bool shareSource) {
  if (picture.IsNil()) throw fw::NilObjectException();
  fw::Ref<fw::Picture> source = picture;
  uint32_t format = kRGB;
  if (private_has_mask(source)) {
    format = kRGBA;
  } else if (source->Transparent() == 1) {
    one_bit_transparency_ = true;
    source = private_clone_picture(source);
    // Alpha is needed only when some pixel is pure white.
    PixelReader px(*source);
    for (int y = source->Height() - 1; y >= 0 && format == kRGB; --y) {
      px.Row(y);
      for (int x = source->Width() - 1; x >= 0; --x) {
        uint8_t r, g, b;
        px.Get(x, r, g, b);
        if (r == 255 && g == 255 && b == 255) {
          format = kRGBA;
          break;
        }
      }
    }
  }
  InitFromPicture(source, format, options, shareSource);
}

namespace {

// The format raw pixels of this many bytes give a picture of these sides
// (power-of-two sides only); 0 when they give none.
uint32_t RawFormat(int64_t bytes, int64_t width, int64_t height) {
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return 0;
  if (private_round_to_power_of_two(static_cast<uint32_t>(width)) != width ||
      private_round_to_power_of_two(static_cast<uint32_t>(height)) != height)
    return 0;
  const int64_t pixels = width * height;
  // bytes >= k * pixels, written without the product that could overflow.
  if (bytes / 4 >= pixels) return RBGLPicture::kRGBA;
  if (bytes / 3 >= pixels) return RBGLPicture::kRGB;
  if (bytes >= pixels) return RBGLPicture::kAlpha;
  return 0;
}

}  // namespace

RBGLPicture::RBGLPicture(const std::string& data, int64_t width, int64_t height)
    : RBGLPicture(Uninitialised{}) {
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
  if (const uint32_t format = RawFormat(static_cast<int64_t>(data.size()), width, height))
    AdoptRawData(Pixels::Keeping(std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end())), format);
}

RBGLPicture::RBGLPicture(std::vector<uint8_t>&& data, int64_t width, int64_t height)
    : RBGLPicture(Uninitialised{}) {
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
  if (const uint32_t format = RawFormat(static_cast<int64_t>(data.size()), width, height))
    AdoptRawData(Pixels::Keeping(std::make_shared<const std::vector<uint8_t>>(std::move(data))), format);
}

fw::Ref<RBGLPicture> RBGLPicture::Packed(std::vector<uint8_t>&& data, int64_t width, int64_t height) {
  auto picture = fw::New<RBGLPicture>(std::move(data), width, height);
  if (picture->data_ && picture->data_->kept) {
    auto packed = std::make_shared<const fw::PackedBytes>(*picture->data_->kept);
    picture->data_ = Pixels::Making([packed] { return packed->Unpack(); });
  }
  return picture;
}

bool RBGLPicture::private_keeps_data() const noexcept { return data_ && data_->kept; }

void RBGLPicture::AdoptRawData(std::shared_ptr<Pixels> data, uint32_t format) {
  format_ = format;
  bytes_per_pixel_ = BytesPerPixel(format);
  data_ = std::move(data);
  actual_width_ = width_;
  actual_height_ = height_;
  padded_ = false;
  ApplyOptions(DefaultOptions());
}

RBGLPicture::~RBGLPicture() {
  // A copy's textures belong to its original.
  if (!original_.IsNil() || !ids_by_context_) return;
  fw::Ref<RBGLContext> ctx = private_current_context.Value();
  const uint64_t current = (ctx && ctx->IsCurrent()) ? ctx->Handle() : 0;
  for (const auto* names : {ids_by_context_.get(), copies_by_context_ ? &copies_by_context_->by_context : nullptr}) {
    if (!names) continue;
    for (const auto& [handle, name] : *names) {
      if (handle == current) {
        const GLuint n = name;
        glDeleteTextures(1, &n);
      } else if (private_live_contexts.count(handle)) {
        private_deleted_textures_by_context[handle].push_back(name);
      }
      // A context that has gone took its textures with it.
    }
  }
}

void RBGLPicture::ApplyOptions(const RBGLPictureOptions& options) noexcept {
  mipmapped_ = options.Mipmapped;
  wrapx_ = options.WrapX;
  wrapy_ = options.WrapY;
  upscaling_ = options.Upscaling;
  downscaling_ = options.Downscaling;
}

void RBGLPicture::InitFromPicture(const fw::Ref<fw::Picture>& picture, int64_t format,
                                  const RBGLPictureOptions& options, bool shareSource) {
  if (picture.IsNil()) throw fw::NilObjectException();
  CheckFormat(format);
  ids_by_context_ = std::make_shared<std::unordered_map<uint64_t, uint32_t>>();
  states_by_context_ = std::make_shared<std::unordered_map<uint64_t, private_texture_state>>();
  copies_by_context_ = std::make_shared<CopyTextures>();
  const auto f = static_cast<uint32_t>(format);
  width_ = static_cast<uint32_t>(picture->Width());
  height_ = static_cast<uint32_t>(picture->Height());
  // The sides of the sanitised picture.
  actual_width_ = std::max<uint32_t>(1, private_round_to_power_of_two(width_));
  actual_height_ = std::max<uint32_t>(1, private_round_to_power_of_two(height_));
  if (shareSource) {
    // The colours are wanted until the texture is made from them; then the
    // texture holds them, and both the snapshot and the caller's picture let
    // go of theirs (decoded again from the file's bytes, should anything
    // read them later; kept by a picture that has no such bytes).
    data_ = Pixels::Making([snapshot = picture->SharedCopy(), source = fw::WeakRef<fw::Picture>(picture),
                            stretch = options.Stretch, f] {
      std::vector<uint8_t> data = MakeData(snapshot, stretch, f);
      (void)snapshot->ReleasePixels();
      if (fw::Ref<fw::Picture> original = source.Value()) (void)original->ReleasePixels();
      return data;
    });
  } else {
    data_ = Pixels::Keeping(std::make_shared<const std::vector<uint8_t>>(MakeData(picture, options.Stretch, f)));
  }
  padded_ = !options.Stretch && (actual_width_ > width_ || actual_height_ > height_);
  format_ = f;
  bytes_per_pixel_ = BytesPerPixel(f);
  ApplyOptions(options);
}

fw::Ref<fw::Picture> RBGLPicture::private_clone_picture(const fw::Ref<fw::Picture>& picture) {
  if (picture.IsNil()) throw fw::NilObjectException();
  // Depth 24 and up draws as it is. Its drawing surface is not asked for:
  // that would make the colours the picture's own for good.
  if (picture->Depth() >= 24) return picture;
  auto clone = fw::New<fw::Picture>(picture->Width(), picture->Height(), 32);
  clone->Graphics()->DrawPicture(picture, 0, 0);
  clone->SetTransparent(picture->Transparent());
  return clone;
}

fw::Ref<fw::Picture> RBGLPicture::private_sanitise_picture(const fw::Ref<fw::Picture>& picture,
                                                           bool stretch) {
  if (picture.IsNil()) throw fw::NilObjectException();
  const int w = picture->Width(), h = picture->Height();
  const int W = static_cast<int>(private_round_to_power_of_two(static_cast<uint32_t>(w)));
  const int H = static_cast<int>(private_round_to_power_of_two(static_cast<uint32_t>(h)));
  const int dw = stretch ? W : w, dh = stretch ? H : h;
  if (picture->Depth() >= 24 && W == w && H == h) return picture;

  auto result = fw::New<fw::Picture>(W, H, 32);
  fw::Ref<fw::Graphics> g = result->Graphics();
  const fw::Color white = fw::Color::RGB(255, 255, 255), black = fw::Color::RGB(0, 0, 0);

  if (private_has_mask(picture)) {
    fw::Ref<fw::Graphics> resultMask = result->Mask(true)->Graphics();
    resultMask->SetForeColor(white);
    resultMask->FillRectangle(0, 0, W, H);
    resultMask->DrawPicture(picture->Mask(true), 0, 0, dw, dh, 0, 0, w, h);
    // The colours are copied under an all-black mask, so that they arrive
    // unblended: given to a copy that shares the pixels, so that the
    // caller's picture (or a snapshot kept for later uploads) is never
    // written and keeps sharing its pixels.
    fw::Ref<fw::Picture> opaque = picture->SharedCopy();
    opaque->ApplyMask(nullptr);
    (void)opaque->Mask(true);
    g->DrawPicture(opaque, 0, 0, dw, dh, 0, 0, w, h);
    return result;
  }

  if (picture->Transparent() != 1) {
    g->DrawPicture(picture, 0, 0, dw, dh, 0, 0, w, h);
    return result;
  }

  // Pure white is transparent: the transparency becomes a mask.
  auto scratch = fw::New<fw::Picture>(w, h, 32);
  fw::Ref<fw::Picture> scanned = picture;
  if (picture->Depth() < 24) {
    scratch->Graphics()->DrawPicture(picture, 0, 0, w, h, 0, 0, w, h);
    scanned = scratch;
  }
  fw::Ref<fw::Picture> marked = scratch;
  if (!stretch) {
    marked = result->Mask(true);
    marked->Graphics()->SetForeColor(white);
    marked->Graphics()->FillRectangle(0, 0, W, H);
  }
  PixelReader px(*scanned);
  for (int y = 0; y < h; ++y) {
    px.Row(y);
    for (int x = 0; x < w; ++x) {
      uint8_t r, gr, b;
      px.Get(x, r, gr, b);
      if (!(r == 255 && gr == 255 && b == 255)) marked->SetPixel(x, y, black);
    }
  }
  if (stretch) result->Mask(true)->Graphics()->DrawPicture(scratch, 0, 0, W, H, 0, 0, w, h);
  g->DrawPicture(picture, 0, 0, dw, dh, 0, 0, w, h);
  return result;
}

namespace {

// The data of a 32-bit picture with a mask (GL_RGBA) or without any
// transparency (GL_RGB), padded, made straight from its rows in one pass:
// what sanitising it and reading the sanitised picture give (the colours
// unblended, the padding white and, with a mask, clear), without drawing the
// whole picture several times. Nothing for other pictures.
std::optional<std::vector<uint8_t>> PaddedData(const fw::Ref<fw::Picture>& picture, bool stretch, uint32_t f) {
  if (stretch || picture->Depth() != 32 || picture->BytesPerPixel() != 4) return std::nullopt;
  const int w = picture->Width(), h = picture->Height();
  fw::Ref<fw::Picture> mask;
  if (f == RBGLPicture::kRGBA) {
    if (!private_has_mask(picture)) return std::nullopt;
    mask = picture->Mask(false);
    if (mask->Width() != w || mask->Height() != h || (mask->BytesPerPixel() != 1 && mask->BytesPerPixel() != 4))
      return std::nullopt;
  } else if (f != RBGLPicture::kRGB || picture->Transparent() == 1) {
    return std::nullopt;
  }
  const int W = static_cast<int>(std::max<uint32_t>(1, private_round_to_power_of_two(static_cast<uint32_t>(w))));
  const int H = static_cast<int>(std::max<uint32_t>(1, private_round_to_power_of_two(static_cast<uint32_t>(h))));
  const int bpp = mask.IsNil() ? 3 : 4;
  const int mbpp = mask.IsNil() ? 0 : mask->BytesPerPixel();
  std::vector<uint8_t> out(static_cast<std::size_t>(W) * H * bpp, 255);
  for (int y = 0; y < H; ++y) {
    uint8_t* o = out.data() + static_cast<std::size_t>(y) * W * bpp;
    if (y < h) {
      const uint8_t* in = picture->ScanLine(y);
      const uint8_t* m = mask.IsNil() ? nullptr : mask->ScanLine(y);
      for (int x = 0; x < w; ++x, o += bpp, in += 4) {
        o[0] = in[0], o[1] = in[1], o[2] = in[2];
        // The grey of a 32-bit mask is its red byte.
        if (m) o[3] = static_cast<uint8_t>(255 - m[x * mbpp]);
      }
      if (m)
        for (int x = w; x < W; ++x, o += 4) o[3] = 0;
    } else if (!mask.IsNil()) {
      for (int x = 0; x < W; ++x, o += 4) o[3] = 0;
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> RBGLPicture::MakeData(const fw::Ref<fw::Picture>& picture, bool stretch, uint32_t format) {
  if (auto padded = PaddedData(picture, stretch, format)) return std::move(*padded);
  return PictureData(private_sanitise_picture(picture, stretch), format);
}

namespace {

// The data of a sanitised picture in a GL format.
std::vector<uint8_t> PictureData(const fw::Ref<fw::Picture>& picture, uint32_t f) {
  if (picture.IsNil()) throw fw::NilObjectException();
  constexpr uint32_t kAlpha = RBGLPicture::kAlpha, kRGB = RBGLPicture::kRGB, kRGBA = RBGLPicture::kRGBA,
                     kLuminance = RBGLPicture::kLuminance, kLuminanceAlpha = RBGLPicture::kLuminanceAlpha;
  const int w = picture->Width(), h = picture->Height();
  const int64_t bpp = BytesPerPixel(f);
  std::vector<uint8_t> buffer(static_cast<std::size_t>(w) * h * bpp);

  fw::Ref<fw::Picture> mask;
  bool whiteIsClear = false;
  if (f == kRGBA) {
    if (private_has_mask(picture))
      mask = picture->Mask(true);
    else
      whiteIsClear = picture->Transparent() == 1;
  } else if (f == kLuminanceAlpha) {
    // Without a mask every pixel is opaque, as under an all-black mask; the
    // caller's picture is not given one.
    mask = picture->Mask(false);
  }

  PixelReader px(*picture);
  uint8_t* out = buffer.data();
  for (int y = 0; y < h; ++y) {
    px.Row(y);
    const uint8_t* mrow = mask.IsNil() || y >= mask->Height() ? nullptr : mask->ScanLine(y);
    const int mbpp = mask.IsNil() ? 0 : mask->BytesPerPixel();
    for (int x = 0; x < w; ++x) {
      uint8_t r, g, b;
      px.Get(x, r, g, b);
      const uint8_t maskAlpha =
          (mrow && x < mask->Width()) ? static_cast<uint8_t>(255 - mrow[x * mbpp]) : uint8_t(255);
      switch (f) {
        case kAlpha: *out++ = static_cast<uint8_t>(255 - r); break;
        case kLuminance: *out++ = r; break;
        case kRGB:
          *out++ = r, *out++ = g, *out++ = b;
          break;
        case kRGBA:
          *out++ = r, *out++ = g, *out++ = b;
          if (!mask.IsNil())
            *out++ = maskAlpha;
          else if (whiteIsClear)
            *out++ = (r == 255 && g == 255 && b == 255) ? 0 : 255;
          else
            *out++ = 255;
          break;
        case kLuminanceAlpha:
          *out++ = r, *out++ = maskAlpha;
          break;
      }
    }
  }
  return buffer;
}

}  // namespace

void RBGLPicture::private_get_picture_from_data(fw::Ref<fw::Picture>& picture,
                                                fw::Ref<fw::Picture>& mask) const {
  const int w = static_cast<int>(actual_width_), h = static_cast<int>(actual_height_);
  picture = fw::New<fw::Picture>(w, h, 32);
  mask.Reset();
  CheckFormat(format_);
  const auto bytes = data_ ? data_->Bytes() : nullptr;
  if (!bytes || bytes->size() < static_cast<std::size_t>(w) * h * bytes_per_pixel_)
    throw fw::NilObjectException();
  const bool withAlpha = format_ == kRGBA || format_ == kLuminanceAlpha;
  if (withAlpha) mask = fw::New<fw::Picture>(w, h, 32);
  const uint8_t* in = bytes->data();
  auto grey = [](int v) { return fw::Color::RGB(v, v, v); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      switch (format_) {
        case kAlpha: picture->SetPixel(x, y, grey(255 - in[0])); break;
        case kRGB: picture->SetPixel(x, y, fw::Color::RGB(in[0], in[1], in[2])); break;
        case kRGBA:
          picture->SetPixel(x, y, fw::Color::RGB(in[0], in[1], in[2]));
          mask->SetPixel(x, y, grey(255 - in[3]));
          break;
        case kLuminance: picture->SetPixel(x, y, grey(in[0])); break;
        case kLuminanceAlpha:
          picture->SetPixel(x, y, grey(in[0]));
          mask->SetPixel(x, y, grey(255 - in[1]));
          break;
      }
      in += bytes_per_pixel_;
    }
}

fw::Ref<RBGLPicture> RBGLPicture::FromContext(const fw::Ref<RBGLContext>& context, int64_t x, int64_t y,
                                              int64_t width, int64_t height,
                                              const RBGLPictureOptions& options) {
  if (context.IsNil()) throw fw::NilObjectException();
  if (width < 1 || height < 1 || width > kLargestReadBack || height > kLargestReadBack)
    throw fw::OutOfBoundsException("Read-back size out of range");
  fw::Ref<RBGLPicture> p(std::shared_ptr<RBGLPicture>(new RBGLPicture(Uninitialised{})));
  context->Bind();
  p->format_ = kRGB;
  p->bytes_per_pixel_ = 3;
  p->width_ = p->actual_width_ = static_cast<uint32_t>(width);
  p->height_ = p->actual_height_ = static_cast<uint32_t>(height);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  auto bytes = std::make_shared<std::vector<uint8_t>>(rowBytes * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(static_cast<GLint>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
               static_cast<GLint>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)),
               static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB, GL_UNSIGNED_BYTE,
               bytes->data());
  // GL gives the bottom row first; pictures keep the top row first.
  uint8_t* d = bytes->data();
  for (int64_t i = 0; i < height / 2; ++i)
    std::swap_ranges(d + i * rowBytes, d + (i + 1) * rowBytes, d + (height - 1 - i) * rowBytes);
  p->data_ = Pixels::Keeping(std::move(bytes));

  if (private_round_to_power_of_two(static_cast<uint32_t>(width)) == width &&
      private_round_to_power_of_two(static_cast<uint32_t>(height)) == height) {
    p->mipmapped_ = options.Mipmapped;
    p->wrapx_ = options.WrapX;
    p->wrapy_ = options.WrapY;
    p->upscaling_ = static_cast<uint32_t>(RBGLScalingMode::Nearest);
    p->downscaling_ = static_cast<uint32_t>(RBGLScalingMode::Linear);
    return p;
  }
  p->InitFromPicture(p->ToPicture(), kRGB, options);
  return p;
}

fw::Ref<RBGLCache> RBGLPicture::private_cache() { return CacheSlot(); }

fw::Ref<RBGLPicture> RBGLPicture::From(const fw::Ref<fw::Picture>& picture) {
  if (picture.IsNil()) throw fw::NilObjectException();
  const bool fresh = CacheSlot().IsNil();
  fw::Ref<RBGLCache> cache = EnsureCache();
  if (!fresh) {
    const fw::Variant v = cache->Lookup(picture);
    fw::Ref<RBGLPicture> found;
    if (auto weak = v.ObjectAs<PictureWeakRef>())
      found = weak->ref.Value();
    else
      found = v.ObjectAs<RBGLPicture>();
    if (!found.IsNil()) {
      fw::Ref<RBGLPicture> copy(std::shared_ptr<RBGLPicture>(new RBGLPicture(Uninitialised{})));
      copy->private_copy(found);
      return copy;
    }
  }
  fw::Ref<RBGLPicture> made(std::shared_ptr<RBGLPicture>(new RBGLPicture(Uninitialised{})));
  made->InitChoosingFormat(picture, DefaultOptions(), true);
  made->original_picture_ = picture;
  cache->Cache(picture, fw::Variant(made));
  return made;
}

void RBGLPicture::private_copy(const fw::Ref<RBGLPicture>& other) {
  data_ = other->data_;
  ids_by_context_ = other->ids_by_context_;
  states_by_context_ = other->states_by_context_;
  copies_by_context_ = other->copies_by_context_;
  original_picture_ = other->original_picture_;
  one_bit_transparency_ = other->one_bit_transparency_;
  actual_width_ = other->actual_width_;
  actual_height_ = other->actual_height_;
  bytes_per_pixel_ = other->bytes_per_pixel_;
  format_ = other->format_;
  width_ = other->width_;
  height_ = other->height_;
  padded_ = other->padded_;
  mipmapped_ = other->mipmapped_;
  wrapx_ = other->wrapx_;
  wrapy_ = other->wrapy_;
  upscaling_ = other->upscaling_;
  downscaling_ = other->downscaling_;
  original_ = other->original_.IsNil() ? other : other->original_;
}

fw::Ref<fw::Picture> RBGLPicture::ToPicture() {
  if (!original_.IsNil()) return original_->ToPicture();
  if (auto source = original_picture_.Value()) return source;
  if (!picture_.IsNil()) return picture_;
  fw::Ref<fw::Picture> colours, alpha;
  private_get_picture_from_data(colours, alpha);
  // The picture at its own size: the top-left part of padded data, or all
  // of stretched data scaled back.
  const double sw = padded_ ? width_ : actual_width_, sh = padded_ ? height_ : actual_height_;
  picture_ = fw::New<fw::Picture>(static_cast<int>(width_), static_cast<int>(height_), 32);
  picture_->Graphics()->DrawPicture(colours, 0, 0, width_, height_, 0, 0, sw, sh);
  if (!alpha.IsNil()) {
    auto mask = fw::New<fw::Picture>(static_cast<int>(width_), static_cast<int>(height_), 32);
    mask->Graphics()->DrawPicture(alpha, 0, 0, width_, height_, 0, 0, sw, sh);
    picture_->ApplyMask(mask);
  }
  EnsureCache()->Cache(picture_,
                       fw::Variant(fw::New<PictureWeakRef>(fw::Ref<RBGLPicture>(shared_from_this()))));
  return picture_;
}

fw::Ref<RBGLPicture> RBGLPicture::Mask(bool create) {
  if (!original_.IsNil()) return original_->Mask(true);
  if (!mask_.IsNil()) return mask_;
  if (!create && format_ != kRGBA) return nullptr;
  const std::size_t n = static_cast<std::size_t>(actual_width_) * actual_height_;
  auto alphaOf = [n, rgba = format_ == kRGBA](const std::shared_ptr<Pixels>& pixels) {
    std::vector<uint8_t> alpha(n, 255);
    const auto bytes = rgba && pixels ? pixels->Bytes() : nullptr;
    if (bytes && bytes->size() >= n * 4)
      for (std::size_t i = 0; i < n; ++i) alpha[i] = (*bytes)[4 * i + 3];
    return alpha;
  };
  fw::Ref<RBGLPicture> m;
  if (data_ && !data_->kept) {
    // Made for each upload from this picture's data, as that is.
    m = fw::Ref<RBGLPicture>(std::shared_ptr<RBGLPicture>(new RBGLPicture(Uninitialised{})));
    m->width_ = actual_width_;
    m->height_ = actual_height_;
    m->AdoptRawData(Pixels::Making([alphaOf, pixels = data_] { return alphaOf(pixels); }), kAlpha);
  } else {
    m = fw::New<RBGLPicture>(alphaOf(data_), actual_width_, actual_height_);
  }
  m->width_ = width_;
  m->height_ = height_;
  m->padded_ = padded_;
  if (auto source = original_picture_.Value()) {
    fw::Ref<fw::Picture> sourceMask = source->Mask(true);
    m->original_picture_ = sourceMask;
    EnsureCache()->Cache(sourceMask, fw::Variant(m));
  } else if (!picture_.IsNil()) {
    m->picture_ = picture_->Mask(true);
  }
  mask_ = m;
  return m;
}

int RBGLPicture::Compare(const fw::Ref<RBGLPicture>& other) const noexcept {
  if (other.IsNil()) return -1;
  if (!data_) return other->data_ ? 1 : 0;
  // Equal pictures share one buffer (an original and its copies); distinct
  // buffers are different pictures, whatever bytes they hold.
  return data_ == other->data_ ? 0 : 1;
}

fw::Ref<RBGLPicture> RBGLPicture::Original() {
  if (!original_.IsNil()) return original_;
  return fw::Ref<RBGLPicture>(shared_from_this());
}

const void* RBGLPicture::Handle() const {
  if (!data_) throw fw::NilObjectException();
  return data_->Keep().data();
}

fw::Ref<fw::Picture> RBGLPicture::RGBSurface() { return ToPicture(); }

bool RBGLPicture::HasMask() const noexcept {
  if (!original_.IsNil()) return original_->HasMask();
  return format_ == kRGBA || !mask_.IsNil();
}

bool RBGLPicture::HasPicture() const noexcept {
  if (!original_.IsNil()) return original_->HasPicture();
  return !picture_.IsNil() || !original_picture_.IsNil();
}

const std::vector<uint8_t>& RBGLPicture::Data() const {
  static const std::vector<uint8_t> none;
  return data_ ? data_->Keep() : none;
}

void RBGLPicture::Bind() {
  fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil()) return;
  const uint64_t key = ctx->Handle();
  auto& ids = *ids_by_context_;
  auto it = ids.find(key);
  if (it == ids.end()) {
    const std::size_t needed = static_cast<std::size_t>(actual_width_) * actual_height_ * bytes_per_pixel_;
    if (!data_ || format_ == 0) throw fw::NilObjectException();
    // Data made for this upload goes when the texture has it.
    const auto bytes = data_->Bytes();
    if (bytes->size() < needed) throw fw::NilObjectException();
    // In each format with alpha, it is a pixel's last byte.
    if (!data_->coverage && (format_ == kRGBA || format_ == kLuminanceAlpha || format_ == kAlpha))
      data_->coverage = AlphaCoverage(*bytes, actual_width_, actual_height_, bytes_per_pixel_, bytes_per_pixel_ - 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed without padding; GL must not read past a row of one-
    // or three-byte pixels looking for a four-byte boundary.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmapped_ &&
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format_), static_cast<GLsizei>(actual_width_),
                          static_cast<GLsizei>(actual_height_), format_, GL_UNSIGNED_BYTE, bytes->data()) != 0)
      mipmapped_ = false;
    if (!mipmapped_)
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format_), static_cast<GLsizei>(actual_width_),
                   static_cast<GLsizei>(actual_height_), 0, format_, GL_UNSIGNED_BYTE, bytes->data());
    ids[key] = name;
    // From here on the texture's parameters change only with its state.
    private_texture_state& state = private_state(key);
    state = {mipmapped_ ? private_sampling::Mipmapped : private_sampling::Plain, false};
    private_filters(state.sampling);
    private_wrap_parameters(state);
  } else {
    glBindTexture(GL_TEXTURE_2D, it->second);
  }
  ctx->SetTexture(fw::Ref<RBGLPicture>(shared_from_this()));
}

RBGLPicture::private_texture_state& RBGLPicture::private_state(uint64_t context) const {
  return (*states_by_context_)[context];
}

RBGLPlacement RBGLPlacement::Of(float x, float y, float degrees, float sx, float sy) noexcept {
  RBGLPlacement m;
  m.tx = x;
  m.ty = y;
  // Sine and cosine as GL's own rotation takes them, so that a placed quad
  // lands where the matrix would have put it.
  const auto s = degrees == 0.0f ? 0.0f : static_cast<float>(std::sin(degrees * M_PI / 180.0));
  const auto c = degrees == 0.0f ? 1.0f : static_cast<float>(std::cos(degrees * M_PI / 180.0));
  m.a = c * sx;
  m.b = s * sx;
  m.c = -s * sy;
  m.d = c * sy;
  return m;
}

RBGLPlacement RBGLPlacement::Then(const RBGLPlacement& inner) const noexcept {
  RBGLPlacement m;
  m.a = a * inner.a + c * inner.b;
  m.b = b * inner.a + d * inner.b;
  m.c = a * inner.c + c * inner.d;
  m.d = b * inner.c + d * inner.d;
  m.tx = a * inner.tx + c * inner.ty + tx;
  m.ty = b * inner.tx + d * inner.ty + ty;
  return m;
}

bool RBGLPlacement::MovesOnly() const noexcept {
  auto near = [](float p, float q) { return std::fabs(p - q) < 1e-4f; };
  return near(a, 1) && near(b, 0) && near(c, 0) && near(d, 1);
}

void RBGLPicture::DrawQuad(double x, double y, double destWidth, double destHeight, double sourceX,
                           double sourceY, double sourceWidth, double sourceHeight, double orientation,
                           double transformScale, const RBGLPlacement* placement) {
  // A picture without pixels has nothing to show and no texture coordinates.
  if (width_ == 0 || height_ == 0) return;
  const double w = width_, h = height_;
  double s0 = sourceX / w, s1 = sourceWidth / w + s0;
  double t0 = sourceY / h, t1 = sourceHeight / h + t0;
  if (padded_) {
    const double sx = w / actual_width_, sy = h / actual_height_;
    s0 *= sx, s1 *= sx, t0 *= sy, t1 *= sy;
  }
  fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil()) return;
  ctx->SetTexture(fw::Ref<RBGLPicture>(shared_from_this()));
  private_texture_state& state = private_state(ctx->Handle());
  const bool exact =
      (placement == nullptr || placement->MovesOnly()) &&
      private_drawn_exactly(destWidth, destHeight, sourceWidth, sourceHeight, orientation, transformScale);
  if (exact) {
    private_sample(state, private_sampling::Exact);
  } else {
    // Mipmaps only matter where the picture is drawn at under half its
    // size: down to half, the linear filter's four texels still reach every
    // texel the pixel covers, and a second level to blend doubles what each
    // pixel costs the software renderer.
    const double shown = transformScale * std::min(sourceWidth > 0 ? std::fabs(destWidth) / sourceWidth : 0.0,
                                                   sourceHeight > 0 ? std::fabs(destHeight) / sourceHeight : 0.0);
    private_sample(state, mipmapped_ && shown < 0.5 ? private_sampling::Mipmapped : private_sampling::Plain);
  }
  // A picture without alpha in an opaque colour covers what lies under it:
  // blending it would only cost time.
  const bool opaque = !one_bit_transparency_ && exact && (format_ == kRGB || format_ == kLuminance) &&
                      private_color_opaque() && glIsEnabled(GL_BLEND);
  // A placement here only moves the quad (else it would not be exact).
  const double placedX = placement ? x + placement->tx : x, placedY = placement ? y + placement->ty : y;
  if (opaque && format_ == kRGB && private_color_white() &&
      private_copy_into_framebuffer(placedX, placedY, sourceX, sourceY, sourceWidth, sourceHeight))
    return;
  // Whether clear texels draw nothing here, asked only of pictures whose
  // clear texels are known and sampled without mipmaps.
  const bool clearLeavesNoTrace = !opaque && data_ && data_->coverage &&
                                  state.sampling != private_sampling::Mipmapped &&
                                  ClearTexelsLeaveNoTrace(!one_bit_transparency_ && glIsEnabled(GL_BLEND));
  // The quad itself, cut down (as texture coordinates and on the screen)
  // to the part of the picture that shows.
  double left = x, top = y, right = x + destWidth, bottom = y + destHeight;
  if (!private_trim(left, top, right, bottom, s0, t0, s1, t1, clearLeavesNoTrace)) return;
  private_clamp_to_edge(state, private_border_unseen(state, clearLeavesNoTrace));
  if (opaque) glDisable(GL_BLEND);

  const bool rotated = std::fabs(orientation) > 0.0001;
  if (placement) {
    RBGLPlacement m = *placement;
    if (rotated) {
      const auto cx = static_cast<float>(x + TruncToInt32(destWidth) / 2);
      const auto cy = static_cast<float>(y + TruncToInt32(destHeight) / 2);
      m = m.Then(RBGLPlacement::Of(cx, cy, static_cast<float>(orientation * kDegreesPerRadian), 1, 1))
              .Then(RBGLPlacement::Of(-cx, -cy, 0, 1, 1));
    }
    if (one_bit_transparency_) glDisable(GL_BLEND);
    PlacedQuad(m, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
               static_cast<float>(bottom), s0, t0, s1, t1);
    if (one_bit_transparency_ || opaque) glEnable(GL_BLEND);
    return;
  }
  if (rotated) {
    glPushMatrix();
    const auto cx = static_cast<float>(x + TruncToInt32(destWidth) / 2);
    const auto cy = static_cast<float>(y + TruncToInt32(destHeight) / 2);
    glTranslatef(cx, cy, 0);
    glRotatef(static_cast<float>(orientation * kDegreesPerRadian), 0, 0, 1);
    glTranslatef(-cx, -cy, 0);
  }
  if (one_bit_transparency_) glDisable(GL_BLEND);
  TexturedQuad(left, top, static_cast<float>(right), static_cast<float>(bottom), s0, t0, s1, t1);
  if (one_bit_transparency_ || opaque) glEnable(GL_BLEND);
  if (rotated) glPopMatrix();
}

bool RBGLPicture::private_trim(double& left, double& top, double& right, double& bottom, double& s0, double& t0,
                               double& s1, double& t1, bool clearLeavesNoTrace) const {
  if (!clearLeavesNoTrace) return true;
  const TexelBox& box = *data_->coverage;
  const double w = actual_width_, h = actual_height_;
  if (box.x0 == 0 && box.y0 == 0 && box.x1 == actual_width_ && box.y1 == actual_height_) return true;
  // Only a quad within the texture: past its edges the texture repeats.
  for (const double c : {s0, s1, t0, t1})
    if (!(c >= 0.0 && c <= 1.0)) return true;
  if (box.x0 == box.x1) return false;
  // A filtered sample reaches into the texels on either side of the one it
  // falls in: the cut keeps one texel more all round. Where the texture
  // repeats and the shown texels reach its edge, the filter carries them
  // over to the far side, so that way the quad stays whole.
  auto repeats = [](uint32_t wrap) {
    return wrap != GL_CLAMP && wrap != GL_CLAMP_TO_EDGE && wrap != GL_CLAMP_TO_BORDER;
  };
  if (!(repeats(wrapx_) && (box.x0 == 0 || box.x1 == actual_width_)) &&
      !TrimSide((box.x0 - 1.0) / w, (box.x1 + 1.0) / w, left, right, s0, s1))
    return false;
  if (!(repeats(wrapy_) && (box.y0 == 0 || box.y1 == actual_height_)) &&
      !TrimSide((box.y0 - 1.0) / h, (box.y1 + 1.0) / h, top, bottom, t0, t1))
    return false;
  return true;
}

bool RBGLPicture::private_edges_clear() const noexcept {
  if (!data_ || !data_->coverage) return false;
  const TexelBox& box = *data_->coverage;
  return box.x0 == box.x1 || (box.x0 >= 1 && box.y0 >= 1 && box.x1 < actual_width_ && box.y1 < actual_height_);
}

bool RBGLPicture::private_border_unseen(const private_texture_state& state, bool clearLeavesNoTrace) const noexcept {
  // Nearest sampling never reaches past the edge texels.
  if (state.sampling == private_sampling::Exact) return true;
  // The edges of the smaller levels are not known to be clear.
  if (state.sampling == private_sampling::Mipmapped) return false;
  const auto nearest = static_cast<uint32_t>(RBGLScalingMode::Nearest);
  if (downscaling_ == nearest && upscaling_ == nearest) return true;
  // A linear sample past the edge weighs the border with edge texels. Where
  // those are clear, it is clear both ways, and clear draws nothing.
  return clearLeavesNoTrace && private_edges_clear();
}

void RBGLPicture::private_clamp_to_edge(private_texture_state& state, bool edge) const {
  if (edge == state.edgeClamped || (wrapx_ != GL_CLAMP && wrapy_ != GL_CLAMP)) return;
  state.edgeClamped = edge;
  private_wrap_parameters(state);
}

void RBGLPicture::private_wrap_parameters(const private_texture_state& state) const {
  auto mode = [&state](uint32_t wrap) {
    return static_cast<GLint>(state.edgeClamped && wrap == GL_CLAMP ? GL_CLAMP_TO_EDGE : wrap);
  };
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode(wrapx_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode(wrapy_));
}

bool RBGLPicture::private_copy_into_framebuffer(double x, double y, double sourceX, double sourceY, double width,
                                                double height) {
  // Pixel for pixel, a quad of an opaque picture in opaque white writes the
  // texels as they are: the same as a copy, which costs the software
  // renderer a fraction of the quad. Tests and a multisampled target would
  // make the two differ; they keep the quad.
  auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
  if (!whole(sourceX) || !whole(sourceY) || !whole(width) || !whole(height) || width < 1 || height < 1) return false;
  if (glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST)) return false;
  GLint sampleBuffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  if (sampleBuffers != 0) return false;

  // Where the rectangle lands in the framebuffer, through the matrices and
  // the viewport in force.
  GLdouble mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  double wx0 = 0, wy0 = 0, wz = 0, wx1 = 0, wy1 = 0;
  if (gluProject(x, y, 0, mv, pr, vp, &wx0, &wy0, &wz) != GL_TRUE ||
      gluProject(x + width, y + height, 0, mv, pr, vp, &wx1, &wy1, &wz) != GL_TRUE)
    return false;
  // Only a top-left projection: the picture's top row the highest.
  if (!whole(wx0) || !whole(wy0) || !whole(wx1) || !whole(wy1) || std::round(wx1 - wx0) != width ||
      std::round(wy0 - wy1) != height)
    return false;

  fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil()) return false;
  const uint64_t key = ctx->Handle();
  GLint drawFramebuffer = 0, readFramebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  const GLuint reader = ctx->private_read_framebuffer();
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  auto restore = [&] {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    if (scissor) glEnable(GL_SCISSOR_TEST);
  };

  const auto W = static_cast<GLint>(width_), H = static_cast<GLint>(height_);
  auto& copies = copies_by_context_->by_context;
  auto it = copies.find(key);
  if (it == copies.end()) {
    // The copy costs memory and a one-off turn: it is made for a picture
    // drawn so again and again (a backdrop), not for one drawn a few times.
    // Made on the GPU from the picture's texture (bound by the caller),
    // turned over as the framebuffer holds rows.
    const auto texture = ids_by_context_->find(key);
    if (++copies_by_context_->plain_draws < kPlainDrawsBeforeCopy || texture == ids_by_context_->end()) {
      restore();
      return false;
    }
    GLuint name = 0, writer = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, texture->second);
    glGenFramebuffers(1, &writer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, writer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->second, 0);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                          glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) glBlitFramebuffer(0, 0, W, H, 0, H, W, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glDeleteFramebuffers(1, &writer);
    if (!complete) {
      glDeleteTextures(1, &name);
      restore();
      return false;
    }
    it = copies.emplace(key, name).first;
  }

  // The rectangle cut to the viewport and the scissor box, as the quad
  // would have been: a copy is cut by neither.
  GLint dx0 = static_cast<GLint>(std::lround(wx0)), dy0 = static_cast<GLint>(std::lround(wy1));
  GLint sx0 = static_cast<GLint>(std::lround(sourceX));
  GLint sy0 = H - static_cast<GLint>(std::lround(sourceY + height));
  GLint w = static_cast<GLint>(std::lround(width)), h = static_cast<GLint>(std::lround(height));
  auto cut = [&](GLint left, GLint bottom, GLint right, GLint top) {
    if (dx0 < left) sx0 += left - dx0, w -= left - dx0, dx0 = left;
    if (dy0 < bottom) sy0 += bottom - dy0, h -= bottom - dy0, dy0 = bottom;
    w = std::min(w, right - dx0);
    h = std::min(h, top - dy0);
  };
  cut(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]);
  if (scissor) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    cut(box[0], box[1], box[0] + box[2], box[1] + box[3]);
  }
  // Within the picture's own texels only.
  if (sx0 < 0 || sy0 < 0 || sx0 + w > W || sy0 + h > H) {
    restore();
    return false;
  }
  if (w > 0 && h > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->second, 0);
    glBlitFramebuffer(sx0, sy0, sx0 + w, sy0 + h, dx0, dy0, dx0 + w, dy0 + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  restore();
  return true;
}

void RBGLPicture::private_sample(private_texture_state& state, private_sampling sampling) const {
  if (sampling == state.sampling) return;
  private_filters(sampling);
  state.sampling = sampling;
}

void RBGLPicture::private_filters(private_sampling sampling) const {
  const bool linear = downscaling_ == static_cast<uint32_t>(RBGLScalingMode::Linear);
  GLint minFilter = static_cast<GLint>(downscaling_), magFilter = static_cast<GLint>(upscaling_);
  if (sampling == private_sampling::Mipmapped) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  if (sampling == private_sampling::Exact) minFilter = magFilter = GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

bool RBGLPicture::private_drawn_exactly(double destWidth, double destHeight, double sourceWidth, double sourceHeight,
                                        double orientation, double transformScale) const {
  return std::fabs(orientation) <= 0.0001 && transformScale == 1.0 && destWidth == sourceWidth &&
         destHeight == sourceHeight &&
         std::floor(sourceWidth) == sourceWidth && std::floor(sourceHeight) == sourceHeight &&
         private_transform_is_exact();
}

private_draw_options RBGLPicture::private_read_draw_options(const std::vector<fw::Variant>& options) {
  private_draw_options d;
  // No options read as all defaults: the common case builds no option set.
  if (options.empty()) return d;
  static const std::vector<std::string> one = {"Orientation"};
  static const std::vector<std::string> three = {"DestWidth", "DestHeight", "Orientation"};
  static const std::vector<std::string> seven = {"DestWidth",   "DestHeight",   "SourceX",    "SourceY",
                                                  "SourceWidth", "SourceHeight", "Orientation"};
  const auto& keys = options.size() <= 1 ? one : options.size() <= 3 ? three : seven;
  RBGLOptions o(options, keys);
  auto given = [&o](const char* key) -> std::optional<double> {
    if (!o.HasKey(key)) return std::nullopt;
    return o.Lookup(key).DoubleValue();
  };
  d.dest_width = given("DestWidth");
  d.dest_height = given("DestHeight");
  d.source_x = given("SourceX").value_or(0.0);
  d.source_y = given("SourceY").value_or(0.0);
  d.source_width = given("SourceWidth");
  d.source_height = given("SourceHeight");
  d.orientation = given("Orientation").value_or(0.0);
  return d;
}

void RBGLPicture::DrawInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y,
                           const std::vector<fw::Variant>& options) {
  if (graphics.IsNil()) throw fw::NilObjectException();
  private_draw_into(*graphics, x, y, private_read_draw_options(options));
}

void RBGLPicture::private_draw_into(RBGLGraphics& graphics, double x, double y, const private_draw_options& o) {
  graphics.Bind();
  const double w = width_, h = height_;
  DrawQuad(x, y, o.dest_width.value_or(w), o.dest_height.value_or(h), o.source_x, o.source_y,
           o.source_width.value_or(w), o.source_height.value_or(h), o.orientation, o.transform_scale, o.placement);
}

void RBGLPicture::TileInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y, double width,
                           double height, const std::vector<fw::Variant>& options) {
  if (graphics.IsNil()) throw fw::NilObjectException();
  double offsetX = 0, offsetY = 0;
  if (!options.empty()) {
    static const std::vector<std::string> keys = {"OffsetX", "OffsetY"};
    RBGLOptions o(options, keys);
    offsetX = o.Value("OffsetX", 0.0).DoubleValue();
    offsetY = o.Value("OffsetY", 0.0).DoubleValue();
  }
  graphics->Bind();
  if (width_ == 0 || height_ == 0) return;
  const double W = width_, H = height_;

  if (!padded_) {
    // The texture holds exactly the picture: one quad, GL repeats it.
    fw::Ref<RBGLContext> ctx = private_current_context.Value();
    if (ctx.IsNil()) return;
    fw::Ref<RBGLPicture> previous = ctx->Texture();
    ctx->SetTexture(fw::Ref<RBGLPicture>(shared_from_this()));
    // Tiles are drawn at the picture's own size: pixel for pixel when the
    // transform keeps them so, else without mipmaps.
    const bool exact = private_transform_is_exact();
    private_texture_state& state = private_state(ctx->Handle());
    private_sample(state, exact ? private_sampling::Exact : private_sampling::Plain);
    const bool opaque = !one_bit_transparency_ && exact && (format_ == kRGB || format_ == kLuminance) &&
                        private_color_opaque() && glIsEnabled(GL_BLEND);
    if (opaque) glDisable(GL_BLEND);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const auto s0 = static_cast<float>(offsetX / W), t0 = static_cast<float>(offsetY / H);
    const auto s1 = static_cast<float>(width / W + s0), t1 = static_cast<float>(height / H + t0);
    const auto right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
    TexturedQuad(x, y, right, bottom, s0, t0, s1, t1);
    if (opaque) glEnable(GL_BLEND);
    // The picture's own wrap modes again: a later plain draw of it must
    // not sample its edges as repeated.
    private_wrap_parameters(state);
    ctx->SetTexture(previous);
    return;
  }

  // Padded: repeating would show the padding, so the rectangle is covered
  // piece by piece. Negative offsets wrap as in the repeat path, and pieces
  // never reach outside the rectangle.
  if (!std::isfinite(offsetX) || !std::isfinite(offsetY) || !std::isfinite(width) ||
      !std::isfinite(height) || width <= 0 || height <= 0)
    return;
  const double rx = offsetX - std::floor(offsetX / W) * W;
  const double ry = offsetY - std::floor(offsetY / H) * H;
  const float wf = static_cast<float>(std::min(W - rx, width));
  const float hf = static_cast<float>(std::min(H - ry, height));
  const float remW = static_cast<float>(width - wf), remH = static_cast<float>(height - hf);
  const double nx = std::floor(remW / W), ny = std::floor(remH / H);
  const float wl = static_cast<float>(remW - static_cast<float>(W * static_cast<float>(nx)));
  const float hl = static_cast<float>(remH - static_cast<float>(H * static_cast<float>(ny)));
  const float x1 = static_cast<float>(x + wf), xl = static_cast<float>(x + width - wl);
  const float y1 = static_cast<float>(y + hf), yl = static_cast<float>(y + height - hl);

  auto piece = [&](double px, double py, double pw, double ph, double sx, double sy) {
    if (pw > 0 && ph > 0) DrawQuad(px, py, pw, ph, sx, sy, pw, ph, 0);
  };
  piece(x, y, wf, hf, rx, ry);
  piece(xl, y, wl, hf, 0, ry);
  piece(xl, yl, wl, hl, 0, 0);
  piece(x, yl, wf, hl, rx, 0);
  for (int64_t i = 0; i < static_cast<int64_t>(nx); ++i) {
    const auto cx = static_cast<float>(x1 + i * W);
    piece(cx, y, W, hf, 0, ry);
    piece(cx, yl, W, hl, 0, 0);
  }
  for (int64_t k = 0; k < static_cast<int64_t>(ny); ++k) {
    const auto top = static_cast<float>(y1 + k * H);
    piece(x, top, wf, H, rx, 0);
    piece(xl, top, wl, H, 0, 0);
    for (int64_t j = 0; j < static_cast<int64_t>(nx); ++j) piece(x1 + j * W, top, W, H, 0, 0);
  }
}

}  // namespace RBGL
