#include "framework/files/DurableFile_p.h"

#include "framework/files/FolderItem.h"
#include "framework/files/SafeFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::detail {

namespace {

constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;
constexpr int kNameTries = 100;

std::string RandomSuffix() {
  static std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kNameLetters.size() - 1);
  std::string suffix(kSuffixLength, 'A');
  for (char& c : suffix) c = kNameLetters[pick(random)];
  return suffix;
}

bool Fail(std::string& error, int err) {
  error = std::strerror(err);
  errno = err;
  return false;
}

// Runs the test seam at a step; 0 to go on, else the errno to fail with.
int AtStep(DurableStep step) { return DurableStepSeam ? DurableStepSeam(step) : 0; }

// The file under a fresh temporary name beside path, locked; invalid (errno
// set) when none can be made. The lock is taken after the name exists, so a
// sweep of leftovers may remove the name first: a locked file that lost its
// name is given up for another.
FileDescriptor CreateNamedLocked(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    temp = path + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return fd;
    struct stat st {};
    if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &st) != 0) {
      // No lock here (a file system without them): the name made is taken
      // away again, and the write fails with the reason.
      const int err = errno;
      ::unlink(temp.c_str());
      errno = err;
      return FileDescriptor();
    }
    if (st.st_nlink > 0) return fd;
  }
  errno = EEXIST;
  return FileDescriptor();
}

// Gives the unnamed file fd a fresh temporary name beside path; false
// (errno set) when it cannot have one.
bool NameUnnamed(const FileDescriptor& fd, const std::string& path, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    temp = path + "." + RandomSuffix();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) continue;
    // Without /proc the descriptor itself may be linked (with the right to).
    const int err = errno;
    if (::linkat(fd.Get(), "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return true;
    errno = err;
    return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

void SyncFolder(const std::string& folder) noexcept {
  FileDescriptor dir(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

bool WriteFileDurably(const std::string& path, const std::string& content, std::string& error) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temp;
  // Unnamed while it is written: a writer killed before the file is whole
  // leaves nothing. The lock marks the file as a living writer's once it
  // has a name.
  // An unnamed file is named through /proc; without it (a chroot, some
  // containers) only a named temporary can be written.
  FileDescriptor fd;
  if (::access("/proc/self/fd", X_OK) == 0) fd = FileDescriptor::Open(folder, O_TMPFILE | O_WRONLY, 0600);
  const bool unnamed = fd.Valid();
  if (unnamed) {
    if (::flock(fd.Get(), LOCK_EX) != 0) return Fail(error, errno);
  } else {
    // A file system that holds no unnamed file.
    fd = CreateNamedLocked(path, temp);
    if (!fd) return Fail(error, errno);
  }
  const auto giveUp = [&](int err) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return Fail(error, err);
  };
  if (!fd.WriteAll(content)) return giveUp(errno);
  if (const int err = AtStep(DurableStep::Written)) return giveUp(err);
  if (::fsync(fd.Get()) != 0) return giveUp(errno);
  if (unnamed && !NameUnnamed(fd, path, temp)) {
    temp.clear();
    return giveUp(errno);
  }
  if (const int err = AtStep(DurableStep::Named)) return giveUp(err);
  if (::rename(temp.c_str(), path.c_str()) != 0) return giveUp(errno);
  SyncFolder(folder);
  // The lock goes with the descriptor, only now that the name has gone.
  (void)fd.Close();
  return true;
}

bool IsTemporaryNameOf(std::string_view name, std::string_view base) noexcept {
  if (name.size() != base.size() + 1 + kSuffixLength || !name.starts_with(base) || name[base.size()] != '.') {
    return false;
  }
  return name.substr(base.size() + 1).find_first_not_of(kNameLetters) == std::string_view::npos;
}

int RemoveStaleTemporaries(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return 0;
  const std::string base = path.substr(slash + 1);
  const FolderItem folder(slash == 0 ? std::string("/") : path.substr(0, slash));
  return SafeFiles::RemoveUnclaimedFiles(folder,
                                         [&](const std::string& name) { return IsTemporaryNameOf(name, base); });
}

}  // namespace fw::detail
