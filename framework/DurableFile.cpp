/*
 * Replaces a file through a temporary one in the same folder. The order of steps carries the
 * promise: the bytes are flushed before rename gives them the final name, and the folder is
 * flushed last.
 */
#include "framework/DurableFile_p.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fw::detail {

void SyncFolder(const std::string& folder) noexcept {
  FileDescriptor dir(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

bool WriteFileDurably(const std::string& path, const std::string& content, std::string& error) {
  const auto slash = path.rfind('/');
  // "/a" gives an empty folder, which SyncFolder opens as "/"; a bare "a" gives ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temp = path + ".XXXXXX";
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.Valid()) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = fd.WriteAll(content);
  if (ok && ::fsync(fd.Get()) != 0) ok = false;
  // Read errno before Close, which can overwrite it.
  if (!ok) error = std::strerror(errno);
  if (fd.Close() != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace fw::detail
