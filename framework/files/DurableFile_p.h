#pragma once
// Files that must survive a crash: the durable write behind the user
// defaults' saves (on the main thread), and the folder flush that every
// atomic replacement (FolderItem.RenameOver, SafeFiles) ends with.

#include "framework/files/FileDescriptor.h"

#include <string>
#include <string_view>

namespace fw::detail {

using FileDescriptor = fw::FileDescriptor;

// Flushes a folder's entry list, so that a rename or a new file in it is
// on disk, not only the file's bytes.
void SyncFolder(const std::string& folder) noexcept;

// Writes the content into a new file beside path, flushes it, renames it
// over path and flushes the folder: the old file stays whole until the new
// one is complete on disk. False, with the system's reason in error (and
// its number in errno), when any step fails; the old file is then untouched and no temporary file is
// left. The new file has no name until it is complete (where the file
// system can hold a file without one); it is then named
// "<path>.XXXXXX" (six letters or digits) for the instant before the
// rename, and holds an exclusive lock all along, so that a process killed
// at any step leaves at most that one locked-while-alive name behind.
bool WriteFileDurably(const std::string& path, const std::string& content, std::string& error);

// Removes what writers of path killed before their rename left beside it:
// the regular files of this user's named "<path>.XXXXXX" that no living
// writer holds. How many went.
int RemoveStaleTemporaries(const std::string& path);
// Whether name is one of the temporary names of the file named base.
[[nodiscard]] bool IsTemporaryNameOf(std::string_view name, std::string_view base) noexcept;

// Where a durable write may be stopped from outside, in order.
enum class DurableStep {
  Written,  // the content is complete and flushed, the file has no name yet
  Named,    // the file has its temporary name, the rename is next
};
// A test seam: called at each step; a result other than 0 fails the write
// there with that errno, as a full disk does.
inline int (*DurableStepSeam)(DurableStep step) = nullptr;

}  // namespace fw::detail
