#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLPicture_p.h"

#include "rbgl/RBGL.h"
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLOptions.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/base/PackedBytes.h"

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

using detail::EnsureCache;
using detail::TexelBox;

namespace {

constexpr int64_t kLargestReadBack = 16384;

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

}  // namespace

fw::Ref<RBGLCache> detail::EnsureCache() {
  fw::Ref<RBGLCache>& slot = CacheSlot();
  if (slot.IsNil()) slot = fw::New<RBGLCache>();
  return slot;
}

namespace {

// The texture's own format for pixels given in this one. Pictures without
// transparency are kept as RGBA all the same (alpha 1, which draws the same
// texels): the software renderer builds its pixel code for each texture
// format it samples, and one format for the opaque and the transparent
// pictures saves it a compile (tens of milliseconds on a first start).
GLint TextureFormat(uint32_t format) noexcept {
  return static_cast<GLint>(format == RBGLPicture::kRGB ? RBGLPicture::kRGBA : format);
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
    private_count_textures(-static_cast<int64_t>(names->size()));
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
    private_make_texture(key, mipmapped_);
  } else {
    glBindTexture(GL_TEXTURE_2D, it->second);
  }
  ctx->SetTexture(*this);
}

void RBGLPicture::private_make_texture(uint64_t key, bool levels) {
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
  levels = levels && mipmapped_;
  if (levels &&
      gluBuild2DMipmaps(GL_TEXTURE_2D, TextureFormat(format_), static_cast<GLsizei>(actual_width_),
                        static_cast<GLsizei>(actual_height_), format_, GL_UNSIGNED_BYTE, bytes->data()) != 0) {
    mipmapped_ = false;
    levels = false;
  }
  if (!levels)
    glTexImage2D(GL_TEXTURE_2D, 0, TextureFormat(format_), static_cast<GLsizei>(actual_width_),
                 static_cast<GLsizei>(actual_height_), 0, format_, GL_UNSIGNED_BYTE, bytes->data());
  (*ids_by_context_)[key] = name;
  private_count_textures(1);
  // From here on the texture's parameters change only with its state.
  private_texture_state& state = private_state(key);
  state = {levels ? private_sampling::Mipmapped : private_sampling::Plain, false, levels};
  private_filters(state.sampling);
  private_wrap_parameters(state);
}

bool RBGLPicture::private_make_levels(private_texture_state& state) const {
  // The largest level read back is the data the texture was made from: the
  // smaller ones come out as they would have then.
  std::vector<uint8_t> level(static_cast<std::size_t>(actual_width_) * actual_height_ * bytes_per_pixel_);
  GLint packAlignment = 4, packRowLength = 0, packBuffer = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  if (packBuffer != 0) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, format_, GL_UNSIGNED_BYTE, level.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
  if (packBuffer != 0) glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  state.levels = gluBuild2DMipmaps(GL_TEXTURE_2D, TextureFormat(format_), static_cast<GLsizei>(actual_width_),
                                   static_cast<GLsizei>(actual_height_), format_, GL_UNSIGNED_BYTE, level.data()) == 0;
  return state.levels;
}

RBGLPicture::private_texture_state& RBGLPicture::private_state(uint64_t context) const {
  return (*states_by_context_)[context];
}

}  // namespace RBGL
