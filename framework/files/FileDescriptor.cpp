/*
 * Keeps one descriptor number with a single owner, -1 standing for none: moves hand it on through
 * Release, while destruction and reassignment end it through Close.
 */
#include "framework/files/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fw {

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this test a self-move would close the file and then take back -1.
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor FileDescriptor::Open(const std::string& path, int flags, unsigned mode) {
  return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

FileDescriptor FileDescriptor::OpenAt(const std::string& name, int flags, unsigned mode) const {
  return FileDescriptor(::openat(fd_, name.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

int FileDescriptor::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::Close() noexcept {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Cleared even when close fails, since Linux has freed the number by then and a second close
  // could hit a newer file.
  fd_ = -1;
  return result;
}

bool FileDescriptor::WriteAll(const void* data, std::size_t size) noexcept { return WriteAllTo(fd_, data, size); }

bool FileDescriptor::WriteAllTo(int fd, const void* data, std::size_t size) noexcept {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      // Nothing was written in this case, so p and size still stand.
      if (errno == EINTR) continue;
      return false;
    }
    // If 3 of 10 bytes went out, the next call starts 3 further on with 7 left.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace fw
