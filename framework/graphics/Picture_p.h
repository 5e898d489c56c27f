#pragma once
// Framework-private parts of Picture, shared with Graphics and the GL
// surfaces. Never included from a public header.

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <QImage>

#include <memory>
#include <string>

namespace fw {

// The bytes of the picture file a picture's colours were decoded from.
struct PictureFileBytes {
  std::string bytes;
  const char* wanted = nullptr;
};

struct Picture::Impl {
  // Nil only while the colours are released; Pixels() brings them back.
  std::shared_ptr<QImage> image;
  int depth = 32;
  int transparent = 0;
  Ref<Picture> mask;
  Ref<fw::Graphics> graphics;
  // The file the colours are still the same as, while nothing wrote them.
  std::shared_ptr<const PictureFileBytes> file;
  // The sides while the colours are released.
  int width = 0;
  int height = 0;
  // A mask made of its file's alpha: what comes back from the file is its
  // grey levels, not colours.
  bool alphaOfFile = false;

  // Whether the colours may go: they are still the file's, and no drawing
  // surface writes them.
  [[nodiscard]] bool Releasable() const noexcept { return file && graphics.IsNil(); }

  // The colours, decoded again from the file's bytes when released.
  QImage& Pixels();
  // The colours, about to be written: from now on the picture's own.
  QImage& Writable();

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
