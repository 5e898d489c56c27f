#pragma once
// Framework-private parts of Picture, shared with Graphics and the GL
// surfaces. Never included from a public header.

#include "framework/Graphics.h"
#include "framework/Picture.h"

#include <QImage>

#include <memory>

namespace fw {

struct Picture::Impl {
  std::shared_ptr<QImage> image;
  int depth = 32;
  int transparent = 0;
  Ref<Picture> mask;
  Ref<fw::Graphics> graphics;

  // The picture as it draws: colours with the alpha its mask or its
  // Transparent flag gives, or the opaque image when it has neither.
  [[nodiscard]] QImage Drawable() const;
};

struct Graphics::Impl {
  std::shared_ptr<QImage> target;
  Color fore;
  int penWidth = 1;
};

}  // namespace fw
