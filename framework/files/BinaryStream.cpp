/*
 * Reads and writes bytes, integers and floating-point values at a current position, over either a
 * string in memory or an open file. Whether fd_ holds a descriptor picks the branch in each
 * operation. File access passes explicit offsets, so position_ is the one cursor for both kinds
 * and the kernel's own file offset plays no part. Numbers become byte strings in the order
 * LittleEndian selects and go through Read and Write, which do the state checks and move the
 * position.
 */
#include "framework/files/BinaryStream.h"

#include "framework/base/Exceptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fw {

namespace {

// Takes the error number as an argument, so building the message here cannot disturb it; the
// number supplies both the text and the framework's error code.
[[noreturn]] void ThrowIO(int err, const std::string& what, const std::string& path) {
  throw IOException(what + " \"" + path + "\": " + std::strerror(err), FileErrors::FromErrno(err));
}

}  // namespace

BinaryStream::BinaryStream(std::string bytes) : memory_(std::move(bytes)) {}

BinaryStream::BinaryStream(FromFile, FileDescriptor fd, std::string path, bool writable)
    : fd_(std::move(fd)), path_(std::move(path)), writable_(writable) {}

BinaryStream::~BinaryStream() = default;

Ref<BinaryStream> BinaryStream::Create(const FolderItem& file, bool overwrite) {
  std::string path = file.NativePath();
  int flags = O_RDWR | O_CREAT | O_CLOEXEC;
  // Without overwrite nothing that is already there is ever opened, not even
  // through a link planted under the name.
  flags |= overwrite ? O_TRUNC : (O_EXCL | O_NOFOLLOW);
  // The process umask takes its bits away from these permissions when the file is created.
  FileDescriptor fd = FileDescriptor::Open(path, flags, 0666);
  if (!fd) {
    int err = errno;
    // With O_CREAT a missing file is no error, so ENOENT points at the path leading to it and gets
    // its own error code.
    if (err == ENOENT)
      throw IOException("Cannot create \"" + path + "\": its folder does not exist",
                        FileErrors::DestDoesNotExistError);
    ThrowIO(err, "Cannot create", path);
  }
  return Ref<BinaryStream>(std::shared_ptr<BinaryStream>(new BinaryStream(FromFile{}, std::move(fd), path, true)));
}

Ref<BinaryStream> BinaryStream::Open(const FolderItem& file, bool readWrite) {
  std::string path = file.NativePath();
  FileDescriptor fd = FileDescriptor::Open(path, readWrite ? O_RDWR : O_RDONLY);
  if (!fd) ThrowIO(errno, "Cannot open", path);
  struct stat st {};
  // Unix lets a directory be opened read-only, so it is turned away here; opening one for writing
  // already fails above.
  if (::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) ThrowIO(EISDIR, "Cannot open", path);
  return Ref<BinaryStream>(
      std::shared_ptr<BinaryStream>(new BinaryStream(FromFile{}, std::move(fd), path, readWrite)));
}

void BinaryStream::CheckOpen() const {
  if (closed_) throw IOException("The stream is closed", FileErrors::FileNotFound);
}

void BinaryStream::CheckWritable() const {
  CheckOpen();
  if (!writable_) throw IOException("The stream is read-only: " + path_, FileErrors::AccessDenied);
}

uint64_t BinaryStream::Length() const {
  CheckOpen();
  if (!fd_) return memory_.size();
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) ThrowIO(errno, "Cannot measure", path_);
  return static_cast<uint64_t>(st.st_size);
}

// The position stays where it was, even beyond a shortened end: a Read there returns nothing, and
// a Write fills the gap with zero bytes.
void BinaryStream::SetLength(uint64_t length) {
  CheckWritable();
  if (!fd_) {
    memory_.resize(length, '\0');
  } else if (::ftruncate(fd_.Get(), static_cast<off_t>(length)) != 0) {
    ThrowIO(errno, "Cannot resize", path_);
  }
}

std::string BinaryStream::Read(uint64_t count) {
  CheckOpen();
  std::string out;
  if (!fd_) {
    if (position_ < memory_.size()) out = memory_.substr(position_, count);
    position_ += out.size();
    return out;
  }
  uint64_t length = Length();
  if (position_ >= length) return out;
  // Clamping before the resize keeps a huge count from allocating more than the file holds. With
  // length 10, position 8 and count 4, two bytes are read and the position becomes 10.
  count = std::min<uint64_t>(count, length - position_);
  out.resize(count);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_.Get(), out.data() + done, count - done, static_cast<off_t>(position_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIO(errno, "Cannot read", path_);
    }
    // The file may have shrunk since it was measured; the resize below then drops the unread tail.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  position_ += done;
  return out;
}

void BinaryStream::Write(std::string_view bytes) {
  CheckWritable();
  if (!fd_) {
    if (position_ > memory_.size()) memory_.resize(position_, '\0');
    // Overwrites up to the old end and appends the rest. Writing "wxyz" at position 3 of "ABCDE"
    // replaces two bytes, giving "ABCwxyz" and position 7.
    memory_.replace(position_, std::min<uint64_t>(bytes.size(), memory_.size() - position_), bytes);
    position_ += bytes.size();
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The system may take fewer bytes than offered, so the loop goes on from done. The position
    // moves only after the whole write succeeded.
    ssize_t n = ::pwrite(fd_.Get(), bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(position_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIO(errno, "Cannot write", path_);
    }
    done += static_cast<std::size_t>(n);
  }
  position_ += done;
}

uint64_t BinaryStream::ReadNumber(int size) {
  std::string bytes = Read(static_cast<uint64_t>(size));
  // Too few bytes left gives 0, with the position already moved past those that were there.
  if (bytes.size() < static_cast<std::size_t>(size)) return 0;
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    // Picks the most significant byte first. The bytes 34 12 (hex) give 0x1234 when LittleEndian
    // is set and 0x3412 when it is not.
    int index = LittleEndian ? size - 1 - i : i;
    value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<std::size_t>(index)]);
  }
  return value;
}

void BinaryStream::WriteNumber(uint64_t value, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (int i = 0; i < size; ++i) {
    int index = LittleEndian ? i : size - 1 - i;
    bytes[static_cast<std::size_t>(index)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  Write(bytes);
}

uint8_t BinaryStream::ReadUInt8() { return static_cast<uint8_t>(ReadNumber(1)); }
uint16_t BinaryStream::ReadUInt16() { return static_cast<uint16_t>(ReadNumber(2)); }
uint32_t BinaryStream::ReadUInt32() { return static_cast<uint32_t>(ReadNumber(4)); }
uint64_t BinaryStream::ReadUInt64() { return ReadNumber(8); }

float BinaryStream::ReadSingle() {
  uint32_t bits = ReadUInt32();
  float value;
  // Copies the bit pattern instead of converting the number, so 32 stored bits come back as the
  // same float.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double BinaryStream::ReadDouble() {
  uint64_t bits = ReadUInt64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void BinaryStream::WriteUInt8(uint8_t value) { WriteNumber(value, 1); }
void BinaryStream::WriteUInt16(uint16_t value) { WriteNumber(value, 2); }
void BinaryStream::WriteUInt32(uint32_t value) { WriteNumber(value, 4); }
void BinaryStream::WriteUInt64(uint64_t value) { WriteNumber(value, 8); }

void BinaryStream::WriteSingle(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteUInt32(bits);
}

void BinaryStream::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteUInt64(bits);
}

void BinaryStream::Flush() {
  CheckOpen();
  // Waits until the system has passed the data to the device. A memory or read-only stream has
  // nothing to sync and only gets the open check.
  if (fd_.Valid() && writable_ && ::fsync(fd_.Get()) != 0) ThrowIO(errno, "Cannot flush", path_);
}

void BinaryStream::Close() {
  if (closed_) return;
  // Set before closing, so a second Close does nothing even when the first one threw.
  closed_ = true;
  if (fd_.Valid() && fd_.Close() != 0 && errno != EINTR) ThrowIO(errno, "Cannot close", path_);
}

}  // namespace fw
