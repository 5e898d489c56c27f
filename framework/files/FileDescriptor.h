#pragma once
// An open file descriptor that owns itself: closed when its owner goes,
// moved but never copied, so that no path through the code (an early
// return, an exception) leaves one open and none is closed twice. Above the
// framework no descriptor is held as a bare int.

#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

class FileDescriptor final {
 public:
  FileDescriptor() noexcept = default;
  // Takes over fd (-1: none).
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // open(2) with close-on-exec added; an invalid descriptor (errno set)
  // when the file cannot be opened.
  [[nodiscard]] static FileDescriptor Open(const std::string& path, int flags, unsigned mode = 0);
  // openat(2) relative to the folder this descriptor holds.
  [[nodiscard]] FileDescriptor OpenAt(const std::string& name, int flags, unsigned mode = 0) const;

  [[nodiscard]] int Get() const noexcept { return fd_; }
  [[nodiscard]] bool Valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return Valid(); }
  // Gives the descriptor up without closing it.
  [[nodiscard]] int Release() noexcept;
  // Closes now; the result of close (0, or -1 with errno set).
  int Close() noexcept;

  // Writes every byte, going on after a short write and after a signal that
  // interrupted the call. False (errno set) when a write fails. Safe in a
  // signal handler: it only calls write(2).
  bool WriteAll(const void* data, std::size_t size) noexcept;
  bool WriteAll(std::string_view bytes) noexcept { return WriteAll(bytes.data(), bytes.size()); }
  // The same on a descriptor that someone else owns (the crash handler's).
  static bool WriteAllTo(int fd, const void* data, std::size_t size) noexcept;

 private:
  int fd_ = -1;
};

}  // namespace fw
