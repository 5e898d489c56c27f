#include "framework/files/RegularFile.h"

#include "framework/files/DurableFile_p.h"
#include "framework/base/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

template <class Buffer>
Buffer Read(const std::string& path, uint64_t maxBytes, bool cutAtMax, FileLinks links) {
  // Not blocking: opening a FIFO that no one writes must not hang.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == FileLinks::Refuse ? O_NOFOLLOW : 0);
  detail::FileDescriptor fd(::open(path.c_str(), flags));
  if (!fd.Valid()) {
    if (errno == ELOOP && links == FileLinks::Refuse) throw IOException("a symbolic link");
    throw IOException(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw IOException(std::strerror(errno));
  if (!S_ISREG(st.st_mode) || st.st_size < 0) throw IOException("not a regular file");
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes && !cutAtMax) throw IOException(tooLarge);
  // Read straight into the buffer at the size the file has now; a file that
  // grows while it is read is held to the same bound.
  Buffer out;
  out.resize(static_cast<size_t>(std::min(size, maxBytes)));
  size_t filled = 0;
  for (;;) {
    if (filled == out.size()) {
      // One byte more tells the end of the file from a file that grew.
      char probe;
      ssize_t n;
      do n = ::read(fd.Get(), &probe, 1);
      while (n < 0 && errno == EINTR);
      if (n < 0) throw IOException(std::strerror(errno));
      if (n == 0) break;
      if (filled >= maxBytes) {
        if (cutAtMax) break;
        throw IOException(tooLarge);
      }
      out.resize(static_cast<size_t>(std::min<uint64_t>(maxBytes, filled + 65536)));
      out[filled++] = static_cast<typename Buffer::value_type>(probe);
      continue;
    }
    const ssize_t n = ::read(fd.Get(), out.data() + filled, out.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IOException(std::strerror(errno));
    }
    filled += static_cast<size_t>(n);
  }
  out.resize(filled);
  return out;
}

}  // namespace

std::string ReadRegularFile(const std::string& path, uint64_t maxBytes, bool cutAtMax, FileLinks links) {
  return Read<std::string>(path, maxBytes, cutAtMax, links);
}

std::vector<uint8_t> ReadRegularFileBytes(const std::string& path, uint64_t maxBytes, bool cutAtMax,
                                          FileLinks links) {
  return Read<std::vector<uint8_t>>(path, maxBytes, cutAtMax, links);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace fw
