/*
 * Keeps a picture as a QImage held by shared pointer, so the Graphics handed out paints into the
 * same pixels that Pixel and ScanLine read. Transparency stays apart from the colours, in an
 * optional second Picture used as a mask or in a flag that makes white see-through. Drawable joins
 * the two into an image with alpha at the time of drawing; the stored pixels stay as they are.
 */
#include "framework/Picture.h"

#include "framework/Exceptions.h"
#include "framework/Picture_p.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <string>

namespace fw {

namespace {

QImage::Format FormatForDepth(int depth) {
  switch (depth) {
    case 32: return QImage::Format_RGBX8888;
    case 24: return QImage::Format_RGB888;
    case 16: return QImage::Format_RGB16;
    case 8: return QImage::Format_Grayscale8;
    default:
      throw InvalidArgumentException("Unsupported picture depth " + std::to_string(depth));
  }
}

}  // namespace

// A mask wins over the transparent flag. Mask grey is inverted into alpha: black 0 gives 255
// (opaque), 200 gives 55, white 255 gives 0 (invisible).
QImage Picture::Impl::Drawable() const {
  if (mask.IsNil() && transparent != 1) return *image;
  QImage out = image->convertToFormat(QImage::Format_ARGB32);
  const int w = out.width(), h = out.height();
  if (!mask.IsNil()) {
    const QImage& m = *mask->Internals().image;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      // Where the mask is smaller than the picture, the uncovered pixels take grey 0 and stay
      // opaque.
      const uchar* mrow = y < m.height() ? m.constScanLine(y) : nullptr;
      for (int x = 0; x < w; ++x) {
        // Mask pictures are 32-bit RGBX: the red byte is the grey level.
        int grey = (mrow && x < m.width()) ? mrow[x * 4] : 0;
        row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 255 - grey);
      }
    }
  } else {
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x)
        if ((row[x] & 0xFFFFFFu) == 0xFFFFFFu) row[x] = 0;
    }
  }
  return out;
}

Picture::Picture(int width, int height, int depth) : impl_(std::make_unique<Impl>()) {
  QImage::Format format = FormatForDepth(depth);
  impl_->depth = depth;
  // A zero or negative side becomes 1, so a null image here means that Qt could not make one of
  // this size.
  impl_->image = std::make_shared<QImage>(std::max(1, width), std::max(1, height), format);
  if (impl_->image->isNull()) throw OutOfBoundsException("Picture too large");
  // A new QImage holds uninitialised memory, so it must be filled before anything reads it.
  impl_->image->fill(Qt::white);
}

Picture::~Picture() = default;

int Picture::Width() const noexcept { return impl_->image->width(); }
int Picture::Height() const noexcept { return impl_->image->height(); }
int Picture::Depth() const noexcept { return impl_->depth; }
int Picture::Transparent() const noexcept { return impl_->transparent; }
void Picture::SetTransparent(int value) noexcept { impl_->transparent = value; }

Ref<fw::Graphics> Picture::Graphics() {
  // Pictures of depth 8 and 16 have no Graphics; callers must expect nil.
  if (impl_->depth < 24) return nullptr;
  if (impl_->graphics.IsNil()) {
    auto gi = std::make_unique<fw::Graphics::Impl>();
    // Shares ownership of the image, so a Graphics that outlives its Picture still has a valid
    // target.
    gi->target = impl_->image;
    impl_->graphics = New<fw::Graphics>(std::move(gi));
  }
  return impl_->graphics;
}

Color Picture::Pixel(int x, int y) const {
  const QImage& img = *impl_->image;
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) throw OutOfBoundsException();
  QRgb p = img.pixel(x, y);
  return Color::RGB(qRed(p), qGreen(p), qBlue(p));
}

void Picture::SetPixel(int x, int y, Color c) {
  QImage& img = *impl_->image;
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) throw OutOfBoundsException();
  // The colour is stored at the precision of the format: a 16-bit picture keeps 5, 6 and 5 bits,
  // so Pixel may read back a slightly different colour.
  img.setPixelColor(x, y, QColor(c.Red(), c.Green(), c.Blue()));
}

Ref<Picture> Picture::Mask(bool create) {
  if (impl_->mask.IsNil() && create) {
    auto m = New<Picture>(Width(), Height(), 32);
    // The constructor fills with white, which as a mask would hide the whole picture; black keeps
    // it opaque. From here on Drawable ignores the transparent flag.
    m->impl_->image->fill(Qt::black);
    impl_->mask = m;
  }
  return impl_->mask;
}

Ref<Picture> Picture::CopyMask() const {
  if (impl_->mask.IsNil()) return nullptr;
  auto copy = New<Picture>(Width(), Height(), 32);
  *copy->impl_->image = impl_->mask->impl_->image->copy();
  return copy;
}

void Picture::ApplyMask(const Ref<Picture>& mask) {
  if (mask.IsNil()) {
    impl_->mask.Reset();
    return;
  }
  QImage src = mask->impl_->image->convertToFormat(QImage::Format_RGBX8888);
  if (src.size() != impl_->image->size())
    src = src.scaled(impl_->image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // An existing mask picture is kept and only its contents are replaced, so references to it and
  // its Graphics stay valid. Later changes to a separate picture given here do not reach the mask.
  Ref<Picture> target = Mask(true);
  // The mask may be the very picture given: copy through the detached src.
  *target->impl_->image = src;
}

bool Picture::HasMask() const noexcept { return !impl_->mask.IsNil(); }

const uint8_t* Picture::ScanLine(int y) const {
  const QImage& img = *impl_->image;
  if (y < 0 || y >= img.height()) throw OutOfBoundsException();
  // The pointer reaches into the live image and holds only while that image keeps its buffer.
  return img.constScanLine(y);
}

// Rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes but give 16 here. Step between
// rows by this value, not by width times BytesPerPixel.
int Picture::BytesPerRow() const noexcept { return static_cast<int>(impl_->image->bytesPerLine()); }
int Picture::BytesPerPixel() const noexcept { return impl_->image->depth() / 8; }

}  // namespace fw
