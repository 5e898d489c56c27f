/*
 * Creates, moves, locks, maps and clears away files, letting the kernel refuse a taken name in the
 * same call that creates or renames, not testing for it beforehand. MakePrivateFolder,
 * RemoveUnclaimedFiles and ReadOnlyMap::Open judge owner, type or size on an open descriptor, so
 * the answer belongs to the item they hold. MoveNoReplace tries a rename, then a hard link where
 * that rename is not supported, and falls back on CopyAcross. PrivateFolderOn asks
 * SpecialFolder::Temporary first, which in turn depends on MakePrivateFolder.
 */
#include "framework/files/SafeFiles.h"

#include "framework/files/DurableFile_p.h"
#include "framework/files/StandardFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

namespace fw::SafeFiles {

namespace {

// A "/" or ".." would lead out of the folder, and a NUL would cut the name short once it reaches a
// system call as a C string.
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string Reason(int err) { return std::strerror(err); }

// A new or renamed entry lives in its folder's data, so the folder needs its own sync besides the
// file's.
void SyncFolderOf(const std::string& path) {
  detail::SyncFolder(std::filesystem::path(path).parent_path().string());
}

}  // namespace

Ref<FolderItem> CreateExclusive(const FolderItem& folder, const std::string& name) {
  if (!IsEntryName(name)) return nullptr;
  Ref<FolderItem> item = folder.Child(name);
  if (!item) return nullptr;
  // O_EXCL makes the test for a free name and the creation one step; an existing link counts as
  // taken, even a dangling one. The descriptor closes on return, leaving the empty file for the
  // caller to reopen.
  const FileDescriptor fd =
      FileDescriptor::Open(item->NativePath(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  return fd ? item : nullptr;
}

Ref<FolderItem> CreateUniqueFile(const FolderItem& folder, std::string_view prefix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937_64 random(device());
  std::uniform_int_distribution<int> pick(0, 35);
  // Uniqueness comes from CreateExclusive refusing taken names; the random part only makes a clash
  // rare. The bound ends the loop when creation fails for a lasting reason, such as a folder that
  // cannot be written.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 16; ++i) name.push_back(kChars[pick(random)]);
    if (Ref<FolderItem> item = CreateExclusive(folder, name)) return item;
    // Without the folder no further name can succeed, so the remaining tries are skipped.
    if (!folder.IsFolder()) return nullptr;
  }
  return nullptr;
}

// stat follows links, so a link counts by the file system of its target; a missing item gives
// false.
bool SameFileSystem(const FolderItem& a, const FolderItem& b) {
  struct stat sa {}, sb {};
  return ::stat(a.NativePath().c_str(), &sa) == 0 && ::stat(b.NativePath().c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev;
}

// lstat describes a link itself, which then fails S_ISDIR. Only foreign write bits matter here:
// 0755 passes, 0775 does not.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakePrivateFolder(const std::string& path, OthersMayWrite others) {
  if (path.empty()) return false;
  // Makes one level per "/" and the last at the end of the path: "/a/b" gives "/a" at pos 2 and
  // "/a/b" at pos 4. Starting at 1 skips the root. EEXIST is accepted for whatever has the name,
  // since the final folder is judged below.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const auto othersMayWrite = [](const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; };
  // Open to others from an earlier run (or a umask): closed again. Only
  // through a descriptor of the folder itself, so that a swap for a link
  // between the check and the change changes nothing else.
  struct stat st {};
  const FileDescriptor folder = FileDescriptor::Open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!folder || ::fstat(folder.Get(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  // Must come before fchmod, which would wipe out the evidence that others could write. With
  // Refuse, 0775 ends here; 0755 goes on and is tightened to 0700, and should that fail it is
  // still accepted.
  if (othersMayWrite(st) && others == OthersMayWrite::Refuse) return false;
  // A folder that cannot be tightened (a read-only file system) is still the
  // user's alone when nobody else may write to it.
  if ((st.st_mode & 077) != 0 && ::fchmod(folder.Get(), 0700) != 0 && othersMayWrite(st)) return false;
  return true;
}

Ref<FolderItem> PrivateFolderOn(const FolderItem& near, const std::string& name) {
  // Temporary has already passed MakePrivateFolder, so only its file system remains to be
  // compared.
  if (Ref<FolderItem> temp = SpecialFolder::Temporary(); temp && SameFileSystem(*temp, near)) return temp;
  if (!IsEntryName(name)) return nullptr;
  Ref<FolderItem> folder = near.Child(name);
  if (!folder) return nullptr;
  return MakePrivateFolder(folder->NativePath()) ? folder : nullptr;
}

MoveResult CopyAcross(const FolderItem& file, const FolderItem& destination, std::string& error) {
  const std::string from = file.NativePath(), to = destination.NativePath();
  const FileDescriptor in = FileDescriptor::Open(from, O_RDONLY | O_NOFOLLOW);
  if (!in) {
    error = "Cannot read " + from + ": " + Reason(errno);
    return MoveResult::Failed;
  }
  // O_EXCL also protects the cleanup below: the unlink after a failed copy is reached only when
  // this call made the destination.
  FileDescriptor out = FileDescriptor::Open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (!out) {
    const int err = errno;
    if (err == EEXIST) return MoveResult::Exists;
    error = "Cannot create " + to + ": " + Reason(err);
    return MoveResult::Failed;
  }
  std::vector<char> buffer(1 << 16);
  // The errno of the first step that failed; 0 while all went well.
  int err = 0;
  while (err == 0) {
    const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
    // An interrupted read leaves err at 0, so the loop tries again; another error ends it through
    // the loop condition.
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    if (n == 0) break;
    if (!out.WriteAll(buffer.data(), static_cast<size_t>(n))) err = errno;
  }
  // The data must reach the disk before the original is removed. Close is checked too, as some
  // file systems report a write error only there; an earlier error keeps precedence.
  if (err == 0 && ::fsync(out.Get()) != 0) err = errno;
  if (out.Close() != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(to.c_str());
    error = "Cannot copy " + from + " to " + to + ": " + Reason(err);
    return MoveResult::Failed;
  }
  SyncFolderOf(to);
  // A failure here still answers Moved, with error filled in. As error is not cleared on success,
  // a caller who reads it after Moved should pass it in empty.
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
  // Saved at once, because later calls may overwrite errno.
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
    // Reached when linking fails for a reason other than a taken name, for instance on a file
    // system without hard links.
    return CopyAcross(file, destination, error);
  }
  error = "Cannot move " + from + " to " + to + ": " + Reason(err);
  return MoveResult::Failed;
}

FileLock FileLock::Take(const FolderItem& file, Kind kind) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, LOCK_NB keeps flock from waiting on another
  // holder. The lock belongs to the open file, so it lasts until the descriptor moved into the
  // FileLock is closed.
  FileDescriptor fd = FileDescriptor::Open(file.NativePath(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd || ::flock(fd.Get(), (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) return {};
  return FileLock(std::move(fd));
}

FileLock FileLock::TakeAt(const FileDescriptor& folder, const std::string& name, Kind kind) {
  FileDescriptor fd = folder.OpenAt(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd || ::flock(fd.Get(), (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) return {};
  return FileLock(std::move(fd));
}

int RemoveUnclaimedFiles(const FolderItem& folder, const std::function<bool(const std::string&)>& select) {
  const FileDescriptor dir = FileDescriptor::Open(folder.NativePath(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!dir) return 0;
  // Names are collected first, so that no entry is removed while the folder is still being read.
  std::vector<std::string> names;
  {
    // closedir closes the descriptor it was given; the duplicate leaves dir open for TakeAt and
    // unlinkat.
    FileDescriptor listingFd(::dup(dir.Get()));
    DIR* listing = listingFd ? ::fdopendir(listingFd.Get()) : nullptr;
    if (!listing) return 0;
    (void)listingFd.Release();  // closedir closes it
    while (const dirent* entry = ::readdir(listing))
      if (select(entry->d_name)) names.push_back(entry->d_name);
    ::closedir(listing);
  }
  int removed = 0;
  for (const std::string& name : names) {
    // Held until the end of this pass, so the lock covers both the check and the removal. A file
    // locked by another holder yields an empty lock and stays.
    const FileLock lock = FileLock::TakeAt(dir, name, FileLock::Kind::Exclusive);
    struct stat st {};
    const bool ours = lock && ::fstat(lock.Descriptor().Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                      st.st_uid == ::geteuid();
    if (ours && ::unlinkat(dir.Get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

ReadOnlyMap ReadOnlyMap::Open(const FolderItem& file, std::size_t expectedSize) {
  ReadOnlyMap map;
  const FileDescriptor fd = FileDescriptor::Open(file.NativePath(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::size_t>(st.st_size) != expectedSize)
    return map;
  // mmap rejects a length of 0, so an empty file keeps a null data_ and is told from a failure by
  // mapped_ alone. A mapping outlives its descriptor, which may therefore close on return.
  if (expectedSize > 0) {
    void* data = ::mmap(nullptr, expectedSize, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (data == MAP_FAILED) return map;
    map.data_ = data;
  }
  map.size_ = expectedSize;
  map.mapped_ = true;
  return map;
}

ReadOnlyMap::~ReadOnlyMap() { Unmap(); }

// The source is left empty, so its destructor does not unmap the memory now owned here.
ReadOnlyMap::ReadOnlyMap(ReadOnlyMap&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ReadOnlyMap& ReadOnlyMap::operator=(ReadOnlyMap&& other) noexcept {
  // On self-assignment Unmap would destroy the very mapping that is to be kept.
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void ReadOnlyMap::Unmap() noexcept {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace fw::SafeFiles
