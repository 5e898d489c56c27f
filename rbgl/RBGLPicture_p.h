#pragma once
// What the files of RBGLPicture share: the pixel data behind a picture and
// its copies, and the class's conversion cache.

#include "rbgl/RBGLPicture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace RBGL {

class RBGLCache;

namespace detail {

// Texels [x0, x1) across and [y0, y1) down a texture; empty when x0 == x1.
struct TexelBox {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The class's conversion cache, made on first use.
fw::Ref<RBGLCache> EnsureCache();

}  // namespace detail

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
  std::optional<detail::TexelBox> coverage;
};

}  // namespace RBGL
