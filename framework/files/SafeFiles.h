#pragma once
// File steps for content that arrives from outside and for the user's own
// state: files created only when their name is free (never opening an
// existing file or link), private folders, moves that never replace a file
// and stay whole across file systems, advisory locks and read-only maps that
// let go of themselves.

#include "framework/files/FileDescriptor.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fw::SafeFiles {

// folder/name made new and empty (mode 0600); nil when the name is taken,
// is no single entry name, or the file cannot be made.
[[nodiscard]] Ref<FolderItem> CreateExclusive(const FolderItem& folder, const std::string& name);
// A new empty file named prefix + 16 random letters and digits in folder;
// nil when none could be made in a bounded number of tries.
[[nodiscard]] Ref<FolderItem> CreateUniqueFile(const FolderItem& folder, std::string_view prefix);

// The folder at path is a folder itself (not a link to one), owned by this
// user and writable by no one else: nobody else can plant, replace or remove
// what the program keeps in it.
[[nodiscard]] bool IsPrivateFolder(const std::string& path);
// Makes the folder at path with its missing parents (mode 0700) and answers
// whether it may be used: true when it is private (IsPrivateFolder). One of
// this user's that others may only read or enter is closed to them (0700);
// one owned by someone else or a link is refused and left as it is, and so
// is one that others may write to, unless `others` is Close: then one of
// this user's is closed to them as well (a folder the user opened by hand,
// whose entries the caller does not trust by name alone).
enum class OthersMayWrite { Refuse, Close };
[[nodiscard]] bool MakePrivateFolder(const std::string& path, OthersMayWrite others = OthersMayWrite::Refuse);

// Both items exist and lie on one file system.
[[nodiscard]] bool SameFileSystem(const FolderItem& a, const FolderItem& b);

// A folder that only this user may enter, on the file system of near (an
// existing folder): the user's private temporary folder when it lies there,
// else the hidden folder near/name, made with mode 0700 and refused when it
// exists but is not private (MakePrivateFolder).
[[nodiscard]] Ref<FolderItem> PrivateFolderOn(const FolderItem& near, const std::string& name);

enum class MoveResult { Moved, Exists, Failed };
// Moves the file to destination without ever replacing an existing item
// there (Exists). Across file systems the bytes are copied into a file made
// new, flushed to disk, and only then is the original removed; a failed
// copy leaves no partial destination. error names the cause of Failed.
[[nodiscard]] MoveResult MoveNoReplace(const FolderItem& file, const FolderItem& destination,
                                       std::string& error);
// The copying road of MoveNoReplace on its own, whatever the file systems.
[[nodiscard]] MoveResult CopyAcross(const FolderItem& file, const FolderItem& destination,
                                    std::string& error);

// Removes from the folder (not followed through a link) the regular files of
// this user's whose names `select` takes and that nobody holds a FileLock on;
// links, folders, others' files and other names stay. How many went. The
// folder is read and its entries removed through one descriptor of it, so a
// folder swapped meanwhile loses nothing.
int RemoveUnclaimedFiles(const FolderItem& folder, const std::function<bool(const std::string&)>& select);

// An advisory lock (flock) on an open file, held while the lock lives:
// moved, never copied, and let go when it goes.
class FileLock final {
 public:
  enum class Kind { Shared, Exclusive };
  FileLock() noexcept = default;
  // Takes the lock without waiting on the file (not following a link); an
  // empty lock when the file cannot be opened or another holds the lock.
  [[nodiscard]] static FileLock Take(const FolderItem& file, Kind kind);
  // The same on the entry name of the open folder.
  [[nodiscard]] static FileLock TakeAt(const FileDescriptor& folder, const std::string& name, Kind kind);

  [[nodiscard]] bool Held() const noexcept { return fd_.Valid(); }
  explicit operator bool() const noexcept { return Held(); }
  // The locked file's descriptor (for fstat).
  [[nodiscard]] const FileDescriptor& Descriptor() const noexcept { return fd_; }
  // Lets the lock go now.
  void Release() noexcept { fd_.Close(); }

 private:
  explicit FileLock(FileDescriptor fd) noexcept : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

// A regular file's bytes through a read-only private memory map, never
// copied into memory; unmapped when the map goes. Moved, never copied.
class ReadOnlyMap final {
 public:
  ReadOnlyMap() noexcept = default;
  // Maps the file when it is a regular file (not followed through a link)
  // of exactly expectedSize bytes; an unmapped map (Mapped() false)
  // otherwise. A file of 0 bytes maps as an empty view.
  [[nodiscard]] static ReadOnlyMap Open(const FolderItem& file, std::size_t expectedSize);
  ~ReadOnlyMap();
  ReadOnlyMap(ReadOnlyMap&& other) noexcept;
  ReadOnlyMap& operator=(ReadOnlyMap&& other) noexcept;
  ReadOnlyMap(const ReadOnlyMap&) = delete;
  ReadOnlyMap& operator=(const ReadOnlyMap&) = delete;

  [[nodiscard]] bool Mapped() const noexcept { return mapped_; }
  [[nodiscard]] std::string_view Bytes() const noexcept {
    return {static_cast<const char*>(data_), size_};
  }

 private:
  void Unmap() noexcept;
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace fw::SafeFiles
