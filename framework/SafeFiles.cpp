/*
 * Creates and moves files by letting a single system call both test that a name is free and take
 * it, so no other process can slip in between. CreateUniqueFile repeats CreateExclusive with fresh
 * random names. MoveNoReplace goes from the cheapest way to the dearest: a rename, then a hard
 * link, then CopyAcross. The functions share no state, and the moves report causes through the
 * error string.
 */
#include "framework/SafeFiles.h"

#include "framework/StandardFolders.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace fw::SafeFiles {

namespace {

// A slash would lead into another folder, and a NUL would cut the name short once it is passed on
// as a C string.
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string Reason(int err) { return std::strerror(err); }

// Syncing a file does not make its directory entry durable; the folder needs its own fsync.
// Failure goes unreported, as the new entry is already in place.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

Ref<FolderItem> CreateExclusive(const FolderItem& folder, const std::string& name) {
  if (!IsEntryName(name)) return nullptr;
  Ref<FolderItem> item = folder.Child(name);
  if (!item) return nullptr;
  // O_EXCL makes the call fail on any existing entry, even a dangling symbolic link.
  const int fd = ::open(item->NativePath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::close(fd);
  return item;
}

Ref<FolderItem> CreateUniqueFile(const FolderItem& folder, std::string_view prefix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937_64 random(device());
  // Both bounds are included: 0 to 35 covers the 26 letters and 10 digits of kChars.
  std::uniform_int_distribution<int> pick(0, 35);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 16; ++i) name.push_back(kChars[pick(random)]);
    if (Ref<FolderItem> item = CreateExclusive(folder, name)) return item;
    // CreateExclusive gives nil for every cause, so a missing folder is told apart here and ends
    // the loop before all 100 tries are spent.
    if (!folder.IsFolder()) return nullptr;
  }
  return nullptr;
}

bool SameFileSystem(const FolderItem& a, const FolderItem& b) {
  struct stat sa {}, sb {};
  return ::stat(a.NativePath().c_str(), &sa) == 0 && ::stat(b.NativePath().c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev;
}

Ref<FolderItem> PrivateFolderOn(const FolderItem& near, const std::string& name) {
  if (Ref<FolderItem> temp = SpecialFolder::Temporary(); temp && SameFileSystem(*temp, near)) return temp;
  if (!IsEntryName(name)) return nullptr;
  Ref<FolderItem> folder = near.Child(name);
  if (!folder) return nullptr;
  const std::string path = folder->NativePath();
  // An existing entry is no failure yet; the checks below decide whether it can be used.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a folder is refused. Mode 0755 & 077 leaves
  // 055 and is refused too; 0700 leaves 0 and passes.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return nullptr;
  return folder;
}

MoveResult CopyAcross(const FolderItem& file, const FolderItem& destination, std::string& error) {
  const std::string from = file.NativePath(), to = destination.NativePath();
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    error = "Cannot read " + from + ": " + Reason(errno);
    return MoveResult::Failed;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(in);
    if (err == EEXIST) return MoveResult::Exists;
    error = "Cannot create " + to + ": " + Reason(err);
    return MoveResult::Failed;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  int err = 0;
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false, err = errno;
      break;
    }
    if (n == 0) break;
    // write may take only part of the data: if 40000 of 65536 bytes go out, the next round starts
    // at offset 40000 with 25536 left.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        ok = false, err = errno;
        break;
      }
      done += w;
    }
  }
  // The data must be on disk before the original is removed, or a crash could lose both.
  if (ok && ::fsync(out) != 0) ok = false, err = errno;
  // Some file systems report a failed write only at close. An earlier error keeps its place as the
  // cause.
  if (::close(out) != 0 && ok) ok = false, err = errno;
  ::close(in);
  // O_EXCL proved that this call made the destination, so removing it cannot hit someone else's
  // file.
  if (!ok) {
    ::unlink(to.c_str());
    error = "Cannot copy " + from + " to " + to + ": " + Reason(err);
    return MoveResult::Failed;
  }
  SyncFolderOf(to);
  // A failure here still returns Moved with error filled in, so callers must judge by the result,
  // not by whether error is empty.
  if (::unlink(from.c_str()) != 0) {
    // The copy is whole and durable; the original is only left over.
    error = "Copied, but cannot remove " + from + ": " + Reason(errno);
  }
  return MoveResult::Moved;
}

MoveResult MoveNoReplace(const FolderItem& file, const FolderItem& destination, std::string& error) {
  const std::string from = file.NativePath(), to = destination.NativePath();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolderOf(to);
    return MoveResult::Moved;
  }
  // Kept because the calls below set errno anew, while the last message needs the cause of the
  // rename.
  const int err = errno;
  if (err == EEXIST) return MoveResult::Exists;
  if (err == EXDEV) return CopyAcross(file, destination, error);
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace rename: a hard link never
    // replaces either, and stays within one file system.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      SyncFolderOf(to);
      return MoveResult::Moved;
    }
    if (errno == EEXIST) return MoveResult::Exists;
    // The link can also fail because the file system has no hard links; copying needs none and
    // still refuses an existing destination.
    return CopyAcross(file, destination, error);
  }
  error = "Cannot move " + from + " to " + to + ": " + Reason(err);
  return MoveResult::Failed;
}

}  // namespace fw::SafeFiles
