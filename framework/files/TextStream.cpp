/*
 * Reads and writes text in a chosen encoding while callers deal in UTF-8. Input loads the whole
 * file at Open and then works on bytes_ from position_, which ReadLine and ReadAll share and move
 * forward. Output converts each piece and hands it to a BinaryStream. Encoding is consulted at
 * each call, so it must be set before the first read or write it should affect.
 */
#include "framework/files/TextStream.h"

#include "framework/base/Exceptions.h"

namespace fw {

Ref<TextInputStream> TextInputStream::Open(const FolderItem& file) {
  Ref<BinaryStream> stream = BinaryStream::Open(file);
  std::string bytes = stream->Read(stream->Length());
  stream->Close();
  return New<TextInputStream>(std::move(bytes));
}

TextInputStream::TextInputStream(std::string bytes) : bytes_(std::move(bytes)) {}

void TextInputStream::CheckOpen() const {
  if (closed_) throw IOException("The stream is closed", FileErrors::FileNotFound);
}

// UTF-8 falls under 1, which is enough to find line ends: bytes of its multi-byte characters never
// equal CR or LF.
int TextInputStream::UnitSize() const noexcept {
  switch (Encoding.ID()) {
    case TextEncoding::Id::UTF16:
    case TextEncoding::Id::UTF16LE:
    case TextEncoding::Id::UTF16BE:
      return 2;
    case TextEncoding::Id::UTF32LE:
    case TextEncoding::Id::UTF32BE:
      return 4;
    default:
      return 1;
  }
}

// One code unit of the encoding at a byte offset, so line ends are found in
// wide encodings too.
uint32_t TextInputStream::UnitAt(std::size_t offset) const noexcept {
  // The caller must ensure that a whole unit lies at offset. Bytes are gathered from the most
  // significant down: 0A 00 in UTF16LE and 00 0A in UTF16BE both give 0x0A. Plain UTF16 is read as
  // little-endian.
  int size = UnitSize();
  bool big = Encoding.ID() == TextEncoding::Id::UTF16BE || Encoding.ID() == TextEncoding::Id::UTF32BE;
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    int index = big ? i : size - 1 - i;
    value = (value << 8) | static_cast<uint8_t>(bytes_[offset + static_cast<std::size_t>(index)]);
  }
  return value;
}

std::string TextInputStream::ReadLine() {
  CheckOpen();
  const std::size_t unit = static_cast<std::size_t>(UnitSize());
  std::size_t start = position_;
  std::size_t i = start;
  // Steps by whole units, so the byte 0A inside a wide character such as U+010A is not taken for a
  // line end.
  while (i + unit <= bytes_.size()) {
    uint32_t u = UnitAt(i);
    if (u == '\n' || u == '\r') {
      std::string line = Encoding.ToUTF8(std::string_view(bytes_).substr(start, i - start));
      i += unit;
      // CR LF counts as one line end: in "a\r\nb" the first call returns "a" and leaves position_
      // at 3, on "b".
      if (u == '\r' && i + unit <= bytes_.size() && UnitAt(i) == '\n') i += unit;
      position_ = i;
      return line;
    }
    i += unit;
  }
  // The last line needs no line end, and bytes too few for a full unit go with it. At the end of
  // the data the result is an empty line.
  position_ = bytes_.size();
  return Encoding.ToUTF8(std::string_view(bytes_).substr(start));
}

std::string TextInputStream::ReadAll() {
  CheckOpen();
  std::string_view rest = std::string_view(bytes_).substr(std::min(position_, bytes_.size()));
  position_ = bytes_.size();
  return Encoding.ToUTF8(rest);
}

TextOutputStream::TextOutputStream(Ref<BinaryStream> stream) : stream_(std::move(stream)) {}

TextOutputStream::~TextOutputStream() {
  try {
    if (stream_) stream_->Close();
  } catch (const IOException&) {
    // Closing in a destructor has nobody to tell; Close reports it to callers
    // who care.
  }
}

Ref<TextOutputStream> TextOutputStream::Create(const FolderItem& file) {
  return Ref<TextOutputStream>(
      std::shared_ptr<TextOutputStream>(new TextOutputStream(BinaryStream::Create(file, true))));
}

Ref<TextOutputStream> TextOutputStream::Open(const FolderItem& file) {
  Ref<BinaryStream> stream = BinaryStream::Open(file, true);
  // Writing starts behind the existing content, so it is kept and extended.
  stream->SetPosition(stream->Length());
  return Ref<TextOutputStream>(std::shared_ptr<TextOutputStream>(new TextOutputStream(stream)));
}

void TextOutputStream::Write(std::string_view text) {
  stream_->Write(Encoding == TextEncoding::UTF8() ? std::string(text) : Encoding.FromUTF8(text));
}

void TextOutputStream::WriteLine(std::string_view text) {
  Write(text);
  // The delimiter passes through Write as well, so it gets the same encoding as the text.
  Write(Delimiter);
}

void TextOutputStream::Flush() { stream_->Flush(); }

void TextOutputStream::Close() { stream_->Close(); }

}  // namespace fw
