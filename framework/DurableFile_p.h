#pragma once
// Files that must survive a crash: the one durable write behind the
// program's atomic writers (the user defaults, and every replacement through
// FolderItem.RenameOver).

#include "framework/FileDescriptor.h"

#include <string>

namespace fw::detail {

using FileDescriptor = fw::FileDescriptor;

// Flushes a folder's entry list, so that a rename or a new file in it is
// on disk, not only the file's bytes.
void SyncFolder(const std::string& folder) noexcept;

// Writes the content into a new file beside path, flushes it, renames it
// over path and flushes the folder: the old file stays whole until the new
// one is complete on disk. False, with the reason in error, when any step
// fails; the old file is then untouched and no temporary file is left.
bool WriteFileDurably(const std::string& path, const std::string& content, std::string& error);

}  // namespace fw::detail
