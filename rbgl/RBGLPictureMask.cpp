/*
 * Makes a picture's alpha mask on demand and keeps it in mask_, so that later calls return the
 * same one. A picture with original_ set passes the question on to that original, so the two share
 * one mask. The new mask is then tied to the mask of whichever source the picture came from.
 */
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

fw::Ref<RBGLPicture> RBGLPicture::Mask(bool create) {
  if (!original_.IsNil()) return original_->Mask(true);
  if (!mask_.IsNil()) return mask_;
  if (!create && format_ != kRGBA) return nullptr;
  const std::size_t n = static_cast<std::size_t>(actual_width_) * actual_height_;
  auto alphaOf = [n, rgba = format_ == kRGBA](const std::shared_ptr<Pixels>& pixels) {
    // Starts opaque, so formats other than RGBA, and data shorter than n pixels, give 255
    // throughout. In RGBA bytes the alpha of pixel 2 is byte 4 * 2 + 3 = 11.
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
    // The maker holds data_ by shared pointer, so the mask can still be made after this picture
    // has gone.
    m->AdoptRawData(Pixels::Making([alphaOf, pixels = data_] { return alphaOf(pixels); }), kAlpha);
  } else {
    m = fw::New<RBGLPicture>(alphaOf(data_), actual_width_, actual_height_);
  }
  // Both branches size the mask by the actual sides, which match the n alpha bytes; the picture's
  // own width and height may replace them only after that.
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

bool RBGLPicture::PictureHasOwnMask(const fw::Ref<fw::Picture>& picture) { return private_has_mask(picture); }

bool RBGLPicture::HasMask() const noexcept {
  if (!original_.IsNil()) return original_->HasMask();
  return format_ == kRGBA || !mask_.IsNil();
}

}  // namespace RBGL
