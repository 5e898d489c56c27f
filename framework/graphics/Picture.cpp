#include "framework/graphics/Picture.h"

#include "framework/system/CrashSignals.h"
#include "framework/files/RegularFile.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture_p.h"
#include "framework/base/Text.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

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

// The toolkit's name of a picture file format; nullptr when it has none.
const char* ToolkitFormat(std::string_view format) {
  struct Known {
    std::string_view uti, shortName;
    const char* toolkit;
  };
  static constexpr Known kKnown[] = {
      {Picture::FormatPNG, "png", "PNG"},
      {Picture::FormatJPEG, "jpeg", "JPEG"},
      {Picture::FormatBMP, "bmp", "BMP"},
  };
  auto same = [](std::string_view a, std::string_view b) { return AsciiEquals(a, b); };
  for (const Known& k : kKnown)
    if (same(format, k.uti) || same(format, k.shortName)) return k.toolkit;
  if (same(format, "jpg")) return "JPEG";
  return nullptr;
}

}  // namespace

// Larger than any picture this program shows or any texture a GL of ours
// takes; a file that claims more is refused before it is decoded.
constexpr int kMaxSide = 16384;

namespace {

// The image in a picture file's bytes (of the wanted format, or any);
// a null image when they hold none, or claim a side longer than the
// largest. Touches no state of the program: safe on any thread.
QImage DecodeImage(std::string_view bytes, const char* wanted) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
  // The size a file claims is checked before anything is decoded: a few
  // damaged bytes can claim millions of pixels.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, wanted);
  const QSize claimed = reader.size();
  if (!claimed.isValid() || claimed.width() > kMaxSide || claimed.height() > kMaxSide) return {};
  QImage image;
  if (!reader.read(&image) || image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return {};
  return image;
}

// The colours a picture keeps of a decoded image: the same whether the
// image is decoded the first time or again after they were released.
void MakeColours(QImage& image) { image.convertTo(QImage::Format_RGBX8888); }

// The mask of a decoded image with alpha: one grey byte a pixel, white
// where the image is transparent.
QImage MaskOf(const QImage& image) {
  // Read through the decoded image itself when it has this form already.
  const QImage alpha = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  QImage m(image.width(), image.height(), QImage::Format_Grayscale8);
  if (m.isNull()) throw OutOfBoundsException("Picture too large");
  for (int y = 0; y < m.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
    uchar* row = m.scanLine(y);
    for (int x = 0; x < m.width(); ++x) row[x] = static_cast<uchar>(255 - qAlpha(src[x]));
  }
  return m;
}

const char* WantedFormat(std::string_view format) {
  if (format.empty()) return nullptr;
  const char* wanted = ToolkitFormat(format);
  if (!wanted) throw UnsupportedFormatException("Unknown picture format \"" + std::string(format) + "\"");
  return wanted;
}

// Pictures being decoded ahead, by path. Shared with the workers, which may
// still hold it when the program ends.
struct DecodingAhead {
  struct Entry {
    std::string path;
    const char* wanted = nullptr;
    uint64_t maxBytes = 0;
    bool started = false;
    bool finished = false;
    // The colours as a picture keeps them, and the grey mask of the file's
    // alpha (null without alpha): made on the worker too, not by the taker.
    QImage image;
    QImage mask;
    std::shared_ptr<const PictureFileBytes> file;
  };
  std::mutex mutex;
  std::condition_variable finished;
  std::unordered_map<std::string, std::shared_ptr<Entry>> entries;
  // Asked for, not started yet, in the order asked.
  std::deque<std::shared_ptr<Entry>> waiting;
  // Started and not yet taken: what decoding ahead holds in memory.
  int inFlight = 0;
};

// So many pictures are decoded ahead of their taker at most: enough that
// the workers still have work while the loading screen shows a frame, few
// enough that what waits is a small part of the content. Now that the
// workers also make the masks, start-up measured the same at 8, 12, 16 and
// 32; what waited at 32 left the process some 4 MB larger for good (the
// freed pictures' pages stay with it).
constexpr int kDecodedAhead = 12;

// Starts decoding the entry on a worker; the lock is held.
void StartDecoding(const std::shared_ptr<DecodingAhead>& ahead, const std::shared_ptr<DecodingAhead::Entry>& entry) {
  entry->started = true;
  ++ahead->inFlight;
  QThreadPool::globalInstance()->start([ahead, entry] {
    CrashSignals::PrepareThread();
    QImage image, mask;
    std::shared_ptr<PictureFileBytes> file;
    try {
      file = std::make_shared<PictureFileBytes>();
      file->bytes = ReadRegularFile(entry->path, entry->maxBytes);
      file->wanted = entry->wanted;
      image = DecodeImage(file->bytes, entry->wanted);
      if (image.hasAlphaChannel()) mask = MaskOf(image);
      if (!image.isNull()) MakeColours(image);
    } catch (...) {
      // A file that cannot be read decodes to nothing; its reader finds out.
      image = QImage();
      mask = QImage();
    }
    {
      const std::lock_guard<std::mutex> lock(ahead->mutex);
      entry->image = std::move(image);
      entry->mask = std::move(mask);
      entry->file = std::move(file);
      entry->finished = true;
    }
    ahead->finished.notify_all();
  });
}

// Starts the waiting entries while fewer than the most are in flight; the
// lock is held.
void StartWaiting(const std::shared_ptr<DecodingAhead>& ahead) {
  while (ahead->inFlight < kDecodedAhead && !ahead->waiting.empty()) {
    std::shared_ptr<DecodingAhead::Entry> next = std::move(ahead->waiting.front());
    ahead->waiting.pop_front();
    // One taken before its turn was started then.
    if (!next->started) StartDecoding(ahead, next);
  }
}

const std::shared_ptr<DecodingAhead>& Ahead() {
  static const auto ahead = std::make_shared<DecodingAhead>();
  return ahead;
}

}  // namespace

Ref<Picture> Picture::FromData(std::string_view bytes, std::string_view format) {
  const char* wanted = WantedFormat(format);
  QImage image = DecodeImage(bytes, wanted);
  if (image.isNull()) return nullptr;
  Impl decoded;
  decoded.image = std::make_shared<QImage>(std::move(image));
  return private_from_image(decoded);
}

Ref<Picture> Picture::FromFileData(std::string bytes, std::string_view format) {
  auto file = std::make_shared<PictureFileBytes>();
  file->wanted = WantedFormat(format);
  file->bytes = std::move(bytes);
  QImage image = DecodeImage(file->bytes, file->wanted);
  if (image.isNull()) return nullptr;
  Impl decoded;
  decoded.image = std::make_shared<QImage>(std::move(image));
  decoded.file = std::move(file);
  return private_from_image(decoded);
}

void Picture::DecodeAhead(const std::string& nativePath, std::string_view format, uint64_t maxBytes) {
  const char* wanted = WantedFormat(format);
  std::shared_ptr<DecodingAhead> ahead = Ahead();
  auto entry = std::make_shared<DecodingAhead::Entry>();
  entry->path = nativePath;
  entry->wanted = wanted;
  entry->maxBytes = maxBytes;
  const std::lock_guard<std::mutex> lock(ahead->mutex);
  if (!ahead->entries.emplace(nativePath, entry).second) return;
  ahead->waiting.push_back(entry);
  StartWaiting(ahead);
}

Ref<Picture> Picture::FromDecoded(const std::string& nativePath) {
  std::shared_ptr<DecodingAhead> ahead = Ahead();
  std::unique_lock<std::mutex> lock(ahead->mutex);
  const auto it = ahead->entries.find(nativePath);
  if (it == ahead->entries.end()) return nullptr;
  const std::shared_ptr<DecodingAhead::Entry> entry = it->second;
  // Wanted before its turn: decoded now, not after all those asked first.
  if (!entry->started) StartDecoding(ahead, entry);
  ahead->finished.wait(lock, [&entry] { return entry->finished; });
  ahead->entries.erase(nativePath);
  --ahead->inFlight;
  StartWaiting(ahead);
  QImage image = std::move(entry->image);
  QImage mask = std::move(entry->mask);
  std::shared_ptr<const PictureFileBytes> file = std::move(entry->file);
  lock.unlock();
  if (image.isNull()) return nullptr;
  Impl decoded;
  decoded.image = std::make_shared<QImage>(std::move(image));
  decoded.file = std::move(file);
  if (!mask.isNull()) {
    Impl grey;
    grey.image = std::make_shared<QImage>(std::move(mask));
    grey.file = decoded.file;
    decoded.mask = private_mask_from(grey);
  }
  return private_from_image(decoded);
}

bool Picture::ReleasePixels() {
  // A mask of the file's alpha goes with the colours: the same bytes give
  // both again.
  if (!impl_->mask.IsNil()) (void)impl_->mask->ReleasePixels();
  if (!impl_->image) return true;
  if (!impl_->Releasable()) return false;
  impl_->width = impl_->image->width();
  impl_->height = impl_->image->height();
  impl_->image.reset();
  return true;
}

bool Picture::PixelsReleased() const noexcept { return !impl_->image; }

QImage& Picture::Impl::Pixels() {
  if (image) return *image;
  if (!file) throw NilObjectException("A picture without pixels");
  // Only a picture with its file's bytes releases its colours, and those
  // bytes decoded once already: they decode the same again.
  QImage decoded = DecodeImage(file->bytes, file->wanted);
  if (decoded.isNull() || decoded.width() != width || decoded.height() != height)
    throw RuntimeException("A picture's file no longer decodes");
  if (alphaOfFile) {
    decoded = MaskOf(decoded);
  } else {
    // What reads the colours mostly wants the mask too (a texture's alpha):
    // one decode gives both.
    if (!mask.IsNil() && !mask->impl_->image && mask->impl_->alphaOfFile && mask->impl_->file == file)
      mask->impl_->image = std::make_shared<QImage>(MaskOf(decoded));
    MakeColours(decoded);
  }
  image = std::make_shared<QImage>(std::move(decoded));
  return *image;
}

QImage& Picture::Impl::Writable() {
  QImage& pixels = Pixels();
  file.reset();
  return pixels;
}

Ref<Picture> Picture::private_from_image(Impl& decoded) {
  QImage image = std::move(*decoded.image);
  // The decoded image becomes the picture's own, converted where it lies;
  // neither picture is first made white only to be overwritten.
  Ref<Picture> picture(std::shared_ptr<Picture>(new Picture(Empty{})));
  if (!decoded.mask.IsNil()) {
    // Made with the colours where they were decoded.
    picture->impl_->mask = decoded.mask;
  } else if (image.hasAlphaChannel()) {
    // Made before the colours are converted, so that they convert in place.
    Impl grey;
    grey.image = std::make_shared<QImage>(MaskOf(image));
    grey.file = decoded.file;
    picture->impl_->mask = private_mask_from(grey);
  }
  MakeColours(image);
  picture->impl_->image = std::make_shared<QImage>(std::move(image));
  picture->impl_->file = std::move(decoded.file);
  return picture;
}

Ref<Picture> Picture::private_mask_from(Impl& grey) {
  // A grey level is all a mask holds: one byte a pixel, not four.
  Ref<Picture> mask(std::shared_ptr<Picture>(new Picture(Empty{})));
  mask->impl_->depth = 8;
  mask->impl_->image = std::move(grey.image);
  // The same bytes give the mask again, should it let go of it.
  mask->impl_->file = grey.file;
  mask->impl_->alphaOfFile = true;
  return mask;
}

std::string Picture::GetData(std::string_view format, int quality) const {
  const char* toolkit = ToolkitFormat(format);
  if (!toolkit) throw UnsupportedFormatException("Unknown picture format \"" + std::string(format) + "\"");
  QImage out = impl_->Pixels();
  if (std::string_view(toolkit) == "PNG" && (!impl_->mask.IsNil() || impl_->transparent == 1)) {
    // Drawable() clears fully transparent pixels; a file keeps their colour,
    // so that a picture read back from it is the same picture.
    out = out.convertToFormat(QImage::Format_ARGB32);
    const QImage drawable = impl_->Drawable();
    for (int y = 0; y < out.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      const auto* alpha = reinterpret_cast<const QRgb*>(drawable.constScanLine(y));
      for (int x = 0; x < out.width(); ++x) row[x] = (row[x] & 0xFFFFFFu) | (alpha[x] & 0xFF000000u);
    }
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!out.save(&buffer, toolkit, quality))
    throw IOException("The picture could not be written as " + std::string(format));
  return std::string(data.constData(), size_t(data.size()));
}

QImage Picture::Impl::Drawable() const {
  // Reading brings released colours back: const to callers, not to this.
  const QImage& colours = const_cast<Impl*>(this)->Pixels();
  if (mask.IsNil() && transparent != 1) return colours;
  QImage out = colours.convertToFormat(QImage::Format_ARGB32);
  const int w = out.width(), h = out.height();
  if (!mask.IsNil()) {
    const QImage& m = mask->impl_->Pixels();
    // Masks are 32-bit RGBX, whose red byte is the grey level, or 8-bit grey.
    const int step = m.format() == QImage::Format_Grayscale8 ? 1 : 4;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      const uchar* mrow = y < m.height() ? m.constScanLine(y) : nullptr;
      for (int x = 0; x < w; ++x) {
        int grey = (mrow && x < m.width()) ? mrow[x * step] : 0;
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
  impl_->image = std::make_shared<QImage>(std::max(1, width), std::max(1, height), format);
  if (impl_->image->isNull()) throw OutOfBoundsException("Picture too large");
  impl_->image->fill(Qt::white);
}

Picture::Picture(Empty) : impl_(std::make_unique<Impl>()) {}

Picture::~Picture() = default;

int Picture::Width() const noexcept { return impl_->image ? impl_->image->width() : impl_->width; }
int Picture::Height() const noexcept { return impl_->image ? impl_->image->height() : impl_->height; }
int Picture::Depth() const noexcept { return impl_->depth; }
int Picture::Transparent() const noexcept { return impl_->transparent; }
void Picture::SetTransparent(int value) noexcept { impl_->transparent = value; }

Ref<fw::Graphics> Picture::Graphics() {
  if (impl_->depth < 24) return nullptr;
  if (impl_->graphics.IsNil()) {
    // What is drawn makes the colours the picture's own.
    (void)impl_->Writable();
    auto gi = std::make_unique<fw::Graphics::Impl>();
    gi->target = impl_->image;
    impl_->graphics = New<fw::Graphics>(std::move(gi));
  }
  return impl_->graphics;
}

Color Picture::Pixel(int x, int y) const {
  const QImage& img = impl_->Pixels();
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) throw OutOfBoundsException();
  QRgb p = img.pixel(x, y);
  return Color::RGB(qRed(p), qGreen(p), qBlue(p));
}

void Picture::SetPixel(int x, int y, Color c) {
  QImage& img = impl_->Writable();
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) throw OutOfBoundsException();
  img.setPixelColor(x, y, QColor(c.Red(), c.Green(), c.Blue()));
}

Ref<Picture> Picture::Mask(bool create) {
  if (impl_->mask.IsNil() && create) {
    auto m = New<Picture>(Width(), Height(), 32);
    m->impl_->image->fill(Qt::black);
    impl_->mask = m;
  }
  return impl_->mask;
}

Ref<Picture> Picture::CopyMask() const {
  if (impl_->mask.IsNil()) return nullptr;
  Ref<Picture> copy(std::shared_ptr<Picture>(new Picture(Empty{})));
  copy->impl_->depth = impl_->mask->impl_->depth;
  copy->impl_->image = std::make_shared<QImage>(impl_->mask->impl_->Pixels().copy());
  return copy;
}

Ref<Picture> Picture::SharedCopy() const {
  Ref<Picture> copy(std::shared_ptr<Picture>(new Picture(Empty{})));
  copy->impl_->depth = impl_->depth;
  copy->impl_->transparent = impl_->transparent;
  // The toolkit's images share their pixels until one of them is written.
  // Colours that are still the file's are not shared but read again from
  // the same bytes: a copy holding them would keep them in memory after
  // the picture let them go.
  if (impl_->image && !impl_->Releasable()) copy->impl_->image = std::make_shared<QImage>(*impl_->image);
  copy->impl_->file = impl_->file;
  copy->impl_->alphaOfFile = impl_->alphaOfFile;
  copy->impl_->width = Width();
  copy->impl_->height = Height();
  if (!impl_->mask.IsNil()) copy->impl_->mask = impl_->mask->SharedCopy();
  return copy;
}

void Picture::ApplyMask(const Ref<Picture>& mask) {
  if (mask.IsNil()) {
    impl_->mask.Reset();
    return;
  }
  QImage src = mask->impl_->Pixels().convertToFormat(QImage::Format_RGBX8888);
  const QSize size(Width(), Height());
  if (src.size() != size) src = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  Ref<Picture> target = Mask(true);
  // The mask may be the very picture given: copy through the detached src.
  target->impl_->Writable() = src;
  target->impl_->depth = 32;
}

bool Picture::HasMask() const noexcept { return !impl_->mask.IsNil(); }

const uint8_t* Picture::ScanLine(int y) const {
  const QImage& img = impl_->Pixels();
  if (y < 0 || y >= img.height()) throw OutOfBoundsException();
  return img.constScanLine(y);
}

int Picture::BytesPerRow() const { return static_cast<int>(impl_->Pixels().bytesPerLine()); }
int Picture::BytesPerPixel() const noexcept {
  // Released colours are only ever those of a decoded file: 32-bit rows,
  // or one grey byte a pixel for a mask of its alpha.
  if (impl_->image) return impl_->image->depth() / 8;
  return impl_->alphaOfFile ? 1 : 4;
}

}  // namespace fw
