#pragma once
// A place in the file system, file or folder, that need not exist. Queries on
// a missing item answer "nothing" (false, 0, empty); operations that change
// the file system raise IOException whose ErrorNumber is one of FileErrors.
// Shared through Ref (which is how a Variant holds one); copies are cheap.

#include "framework/files/FileErrors.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class DateTime;
class Picture;

class FolderItem final : public Object {
 public:
  enum class PathModes { Native, Shell, URL };
  enum class SaveInfoModes { Absolute, Relative };

  // Raises UnsupportedFormatException when the text is not an absolute path
  // in that notation. With followAlias a symbolic link is replaced by the
  // item it points to.
  explicit FolderItem(const std::string& path, PathModes mode = PathModes::Native,
                      bool followAlias = true);

  // The item named name inside this folder item, or nil when the name cannot
  // be one entry of a folder (empty, ".", "..", or holding "/" or NUL).
  [[nodiscard]] Ref<FolderItem> Child(const std::string& name) const;
  // The enclosing folder; nil for the root.
  [[nodiscard]] Ref<FolderItem> Parent() const;

  [[nodiscard]] std::string Name() const;
  [[nodiscard]] std::string DisplayName() const;
  // No trailing "/" except for the root itself.
  [[nodiscard]] std::string NativePath() const;
  // The path with the characters a shell treats specially escaped by "\".
  [[nodiscard]] std::string ShellPath() const;
  // "file://" and the percent-encoded path; an existing folder ends in "/".
  [[nodiscard]] std::string URLPath() const;
  // A description of the item's type for people ("Folder", "PNG image", ...).
  [[nodiscard]] std::string Kind() const;
  // The desktop's icon for the item, size by size pixels with its
  // transparency as the mask; nil for a missing item or when the desktop
  // has none. (Made with the pictures, in FolderItemIcon.cpp.)
  [[nodiscard]] Ref<Picture> Icon(int size) const;

  [[nodiscard]] bool Exists() const;
  [[nodiscard]] bool IsFolder() const;
  [[nodiscard]] bool IsReadable() const;
  [[nodiscard]] bool IsWriteable() const;
  [[nodiscard]] bool IsAlias() const;
  // False for names that start with "." (hidden by convention).
  [[nodiscard]] bool Visible() const;
  // Bytes of a file; 0 for a folder or a missing item.
  [[nodiscard]] int64_t Length() const;
  // nil when the item does not exist (or the system does not record it).
  [[nodiscard]] Ref<DateTime> CreationDateTime() const;
  [[nodiscard]] Ref<DateTime> ModificationDateTime() const;

  // POSIX mode bits (0 for a missing item); the setters raise IOException.
  [[nodiscard]] int32_t Permissions() const;
  void SetPermissions(int32_t mode);
  // User and group as names ("" for a missing item).
  [[nodiscard]] std::string Owner() const;
  void SetOwner(const std::string& user);
  [[nodiscard]] std::string Group() const;
  void SetGroup(const std::string& group);

  // The entries of a folder, sorted by name.
  [[nodiscard]] int64_t Count() const;
  [[nodiscard]] Ref<FolderItem> ChildAt(int64_t index) const;
  [[nodiscard]] std::vector<Ref<FolderItem>> Children() const;

  void CreateFolder();
  // Removes a file or an empty folder.
  void Remove();
  // Into destination when it is an existing folder, else to destination
  // itself, which must not exist yet. Folders are copied with their content.
  void CopyTo(const FolderItem& destination) const;
  // Like CopyTo, and this item then names the moved item.
  void MoveTo(const FolderItem& destination);
  // Puts this file in destination's place in one step, replacing a file
  // there, and makes the change durable. Until it succeeds the old
  // destination stays whole; both must lie on one file system.
  void RenameOver(const FolderItem& destination);

  // Opaque bytes that FromSaveInfo turns back into this item. In relative mode
  // the item is also recorded relative to relativeTo (a file counts by its
  // folder), so it is found again after both moved together.
  [[nodiscard]] std::string SaveInfo(const FolderItem* relativeTo,
                                     SaveInfoModes mode = SaveInfoModes::Relative) const;
  // nil when the bytes are not save-info.
  [[nodiscard]] static Ref<FolderItem> FromSaveInfo(const std::string& data,
                                                    const FolderItem* relativeTo = nullptr);

  // A new empty file with a unique name in the user's temporary folder, made
  // so that no existing file or link is opened; nil when that fails.
  [[nodiscard]] static Ref<FolderItem> TemporaryFile();
  // A new empty folder with a unique name in the user's temporary folder,
  // that only this user may enter (0700); nil when that fails.
  [[nodiscard]] static Ref<FolderItem> TemporaryFolder();

 private:
  struct Normalized {};
  FolderItem(Normalized, std::string path) : path_(std::move(path)) {}
  [[nodiscard]] static Ref<FolderItem> Make(std::string normalizedPath);

  std::string path_;
};

// The file: URI of an absolute path: every byte but the unreserved
// characters (letters, digits, "-", ".", "_", "~") and "/" percent-encoded,
// so blanks, brackets and UTF-8 sequences reach whoever reads it intact.
// The one encoder of file addresses: URLPath, the file manager and the
// desktop's opener all take theirs from it.
[[nodiscard]] std::string FileURI(std::string_view absolutePath);

}  // namespace fw
