#pragma once
// Text files read and written line by line. The program's strings are UTF-8;
// the stream converts from and to its Encoding (UTF-8 unless set) at the
// file's edge. Failures raise IOException with an error number of FileErrors.

#include "framework/files/BinaryStream.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"
#include "framework/base/TextEncoding.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

class TextInputStream final {
 public:
  [[nodiscard]] static Ref<TextInputStream> Open(const FolderItem& file);
  // A stream over bytes in memory.
  explicit TextInputStream(std::string bytes);
  TextInputStream(const TextInputStream&) = delete;
  TextInputStream& operator=(const TextInputStream&) = delete;

  TextEncoding Encoding = TextEncoding::UTF8();

  // The next line without its ending (CR LF, CR or LF); "" at the end.
  [[nodiscard]] std::string ReadLine();
  // Everything from the position to the end.
  [[nodiscard]] std::string ReadAll();
  [[nodiscard]] bool EndOfFile() const noexcept { return position_ >= bytes_.size(); }
  void Close() noexcept { closed_ = true; }

 private:
  void CheckOpen() const;
  [[nodiscard]] int UnitSize() const noexcept;
  [[nodiscard]] uint32_t UnitAt(std::size_t offset) const noexcept;

  std::string bytes_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

class TextOutputStream final {
 public:
  // A new or emptied file.
  [[nodiscard]] static Ref<TextOutputStream> Create(const FolderItem& file);
  // An existing file, written at its end.
  [[nodiscard]] static Ref<TextOutputStream> Open(const FolderItem& file);
  TextOutputStream(const TextOutputStream&) = delete;
  TextOutputStream& operator=(const TextOutputStream&) = delete;
  ~TextOutputStream();

  TextEncoding Encoding = TextEncoding::UTF8();
  // Written after each WriteLine: the platform's line ending unless changed.
  std::string Delimiter = "\n";

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  void Flush();
  void Close();

 private:
  explicit TextOutputStream(Ref<BinaryStream> stream);
  Ref<BinaryStream> stream_;
};

}  // namespace fw
