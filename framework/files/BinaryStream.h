#pragma once
// A byte stream over an open file or over bytes in memory, with a position
// that reads and writes move. Numbers are read and written in the byte order
// LittleEndian names (little endian unless changed). Failures of the file
// raise IOException with an error number of FileErrors; reading past the
// end gives what is left (fewer bytes, or 0 for a number).

#include "framework/files/FileDescriptor.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

class BinaryStream final {
 public:
  // A new file opened for reading and writing. Without overwrite an existing
  // entry of that name (file, folder or link) is an IOException and nothing
  // is opened; with it an existing file is emptied.
  [[nodiscard]] static Ref<BinaryStream> Create(const FolderItem& file, bool overwrite = false);
  // An existing file, read-only unless readWrite.
  [[nodiscard]] static Ref<BinaryStream> Open(const FolderItem& file, bool readWrite = false);
  // A stream over a copy of the bytes, readable and writable.
  explicit BinaryStream(std::string bytes = {});
  ~BinaryStream();
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;

  bool LittleEndian = true;

  [[nodiscard]] uint64_t Position() const noexcept { return position_; }
  void SetPosition(uint64_t position) noexcept { position_ = position; }
  [[nodiscard]] uint64_t Length() const;
  // Cuts or extends (with zero bytes) the stream.
  void SetLength(uint64_t length);
  [[nodiscard]] bool EndOfFile() const { return position_ >= Length(); }

  // Up to count bytes from the position.
  [[nodiscard]] std::string Read(uint64_t count);
  [[nodiscard]] uint8_t ReadUInt8();
  [[nodiscard]] int8_t ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }
  [[nodiscard]] uint16_t ReadUInt16();
  [[nodiscard]] int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  [[nodiscard]] uint32_t ReadUInt32();
  [[nodiscard]] int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  [[nodiscard]] uint64_t ReadUInt64();
  [[nodiscard]] int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  [[nodiscard]] float ReadSingle();
  [[nodiscard]] double ReadDouble();

  void Write(std::string_view bytes);
  void WriteUInt8(uint8_t value);
  void WriteInt8(int8_t value) { WriteUInt8(static_cast<uint8_t>(value)); }
  void WriteUInt16(uint16_t value);
  void WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }
  void WriteUInt32(uint32_t value);
  void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
  void WriteUInt64(uint64_t value);
  void WriteInt64(int64_t value) { WriteUInt64(static_cast<uint64_t>(value)); }
  void WriteSingle(float value);
  void WriteDouble(double value);

  // Makes what was written durable on disk (nothing to do in memory).
  void Flush();
  // Ends the stream; later reads and writes raise IOException. Closing twice
  // does nothing.
  void Close();
  [[nodiscard]] bool IsClosed() const noexcept { return closed_; }

  // The bytes of a stream in memory (empty for a file stream).
  [[nodiscard]] const std::string& Data() const noexcept { return memory_; }

 private:
  struct FromFile {};
  BinaryStream(FromFile, FileDescriptor fd, std::string path, bool writable);
  uint64_t ReadNumber(int size);
  void WriteNumber(uint64_t value, int size);
  void CheckOpen() const;
  void CheckWritable() const;

  FileDescriptor fd_;
  std::string path_;
  std::string memory_;
  uint64_t position_ = 0;
  bool writable_ = true;
  bool closed_ = false;
};

}  // namespace fw
