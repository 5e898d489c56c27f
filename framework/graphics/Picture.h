#pragma once
// The framework's picture: a width x height grid of RGB pixels at a depth of
// 32, 24, 16 or 8 bits, with an optional mask and the Transparent flag.
//
// Transparency comes in two forms. A mask is a second picture of the same
// size whose grey level is the transparency of each pixel (black opaque,
// white fully transparent). Transparent = 1 makes every pure white pixel
// transparent when the picture is drawn. A new picture is white and has no
// mask. Pictures are shared through Ref; they are not copyable.

#include "framework/base/Color.h"
#include "framework/graphics/LiveCount.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw {

class Graphics;

class Picture final : public Object {
 public:
  // Sides below 1 are raised to 1; a depth other than 8, 16, 24 or 32 raises
  // InvalidArgumentException.
  Picture(int width, int height, int depth = 32);
  ~Picture() override;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Picture file formats, as GetData and FromData name them.
  static constexpr std::string_view FormatPNG = "public.png";
  static constexpr std::string_view FormatJPEG = "public.jpeg";
  static constexpr std::string_view FormatBMP = "com.microsoft.bmp";

  // A picture from the bytes of a picture file (PNG, JPEG, BMP, GIF, ...),
  // or only of the given format; nil when the bytes are not such a file, or
  // when the file claims a side longer than 16384 pixels.
  // A file with an alpha channel gives a 32-bit picture whose mask holds
  // the transparency (grey 255 - alpha) as an 8-bit picture, one grey byte a
  // pixel (it has no drawing surface: ApplyMask gives a new one); any other
  // a 32-bit picture without.
  [[nodiscard]] static Ref<Picture> FromData(std::string_view bytes,
                                             std::string_view format = {});
  // The same, keeping the file's bytes (a small part of what the decoded
  // colours take) so that ReleasePixels may let go of the colours.
  [[nodiscard]] static Ref<Picture> FromFileData(std::string bytes, std::string_view format = {});
  // Decoding ahead of need: the file at the native path is read and decoded
  // on a worker thread (nothing else of the program runs there) for
  // FromDecoded to pick up. A path asked for and not yet taken is not asked
  // again. Only a regular file of at most maxBytes is read (a FIFO would
  // hold the worker, and its reader, for ever). UnsupportedFormatException
  // as for FromData.
  static void DecodeAhead(const std::string& nativePath, std::string_view format = {},
                          uint64_t maxBytes = 64u * 1024u * 1024u);
  // The picture decoded ahead from that path, the same as FromData makes of
  // the file's bytes; waits for the worker when it is not done yet. Nil when
  // the path was not asked for, was taken already, or did not decode: the
  // caller then reads the file itself and meets its failure there. It keeps
  // the file's bytes, as FromFileData does. At most a few pictures wait
  // decoded for their taker; the paths asked for beyond them are decoded as
  // those are taken (or at once when taken first).
  [[nodiscard]] static Ref<Picture> FromDecoded(const std::string& nativePath);
  // Lets go of the colours of a picture that is still what its file's bytes
  // decode to (made by FromFileData or FromDecoded, never written or drawn
  // into since): whatever reads them next decodes them again from those
  // bytes, and keeps them. Sides, depth and flag stay; the mask stays too,
  // but a mask made of the file's alpha and not written since lets go of
  // its grey levels the same way (decoding the colours brings them back).
  // True when the colours are released (already or now); false, keeping
  // them, for any other picture. For a caller that has copied the colours
  // elsewhere (a texture) and would otherwise hold them twice.
  bool ReleasePixels();
  [[nodiscard]] bool PixelsReleased() const noexcept;
  // The bytes of a picture file of the picture as it draws. A PNG keeps the
  // transparency of the mask, or of the Transparent flag, as its alpha
  // channel, with the colours of transparent pixels kept as they are; a
  // JPEG or BMP has none. UnsupportedFormatException for other formats;
  // IOException when the picture cannot be written in the format.
  [[nodiscard]] std::string GetData(std::string_view format, int quality = -1) const;

  [[nodiscard]] int Width() const noexcept;
  [[nodiscard]] int Height() const noexcept;
  [[nodiscard]] int Depth() const noexcept;

  // 1: pure white pixels are transparent when this picture is drawn.
  [[nodiscard]] int Transparent() const noexcept;
  void SetTransparent(int value) noexcept;

  // The drawing surface, the same object on every call. Nil for pictures
  // below 24 bits, which the framework could not draw into.
  [[nodiscard]] Ref<fw::Graphics> Graphics();

  // Pixel access (the framework's RGBSurface); y = 0 is the top row.
  // Coordinates outside the picture raise OutOfBoundsException. The colour
  // returned is opaque (alpha 0); the alpha of a written colour is ignored.
  [[nodiscard]] Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);

  // The mask. With create, a picture without one gets an all-black (fully
  // opaque) 32-bit mask of its size first; the same mask object is returned
  // on every call. Without create, nil when there is none. A mask is 32-bit
  // (its red byte is the grey level) or, read from a file, 8-bit.
  [[nodiscard]] Ref<Picture> Mask(bool create = true);
  // A new picture holding a copy of the mask, or nil when there is none.
  [[nodiscard]] Ref<Picture> CopyMask() const;
  // A new picture with this one's pixels, depth, Transparent flag and a
  // mask of the same kind, sharing the pixel memory of both until either
  // side is changed: a snapshot that costs no pixels while it is only read.
  [[nodiscard]] Ref<Picture> SharedCopy() const;
  // Takes a copy of the given picture's pixels as the mask, 32-bit (scaled
  // to this picture's size when the sizes differ); nil removes the mask.
  void ApplyMask(const Ref<Picture>& mask);
  [[nodiscard]] bool HasMask() const noexcept;

  // Direct read access to the pixel rows for bulk copies: rows top first,
  // BytesPerRow() apart (rows may be longer than the pixels they hold).
  // Depth 32 rows hold R, G, B and an unused byte per pixel; depth 24 rows
  // R, G, B; depth 16 one 16-bit 5-6-5 value; depth 8 one grey byte. Valid
  // until the picture is next changed or its colours are released.
  [[nodiscard]] const uint8_t* ScanLine(int y) const;
  [[nodiscard]] int BytesPerRow() const;
  [[nodiscard]] int BytesPerPixel() const noexcept;

  // Pictures alive now (the long-game benchmark's read-out).
  [[nodiscard]] static int64_t Live() noexcept { return LiveCount<Picture>::Now(); }

  struct Impl;
  // For framework code only (Graphics draws pictures through it). The
  // colours may be released: read them through Impl::Pixels or Writable.
  [[nodiscard]] Impl& Internals() const noexcept { return *impl_; }

 private:
  // Without pixels: for a caller that sets the image itself.
  struct Empty {};
  explicit Picture(Empty);
  // The picture of a decoded image (held in decoded.image), its alpha made
  // the mask, keeping the file's bytes it came from (decoded.file) if any.
  [[nodiscard]] static Ref<Picture> private_from_image(Impl& decoded);
  // The mask of a file's alpha: its grey levels (held in grey.image), with
  // the file's bytes that give them again (grey.file).
  [[nodiscard]] static Ref<Picture> private_mask_from(Impl& grey);
  std::unique_ptr<Impl> impl_;
  [[no_unique_address]] LiveCount<Picture> live_;
};

}  // namespace fw
