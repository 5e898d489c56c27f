#pragma once
// File steps for content that arrives from outside: files created only when
// their name is free (never opening an existing file or link), private
// folders on a chosen file system, and moves that never replace a file and
// stay whole across file systems.

#include "framework/FolderItem.h"
#include "framework/Ref.h"

#include <string>
#include <string_view>

namespace fw::SafeFiles {

// folder/name made new and empty (mode 0600); nil when the name is taken,
// is no single entry name, or the file cannot be made.
[[nodiscard]] Ref<FolderItem> CreateExclusive(const FolderItem& folder, const std::string& name);
// A new empty file named prefix + 16 random letters and digits in folder;
// nil when none could be made in a bounded number of tries.
[[nodiscard]] Ref<FolderItem> CreateUniqueFile(const FolderItem& folder, std::string_view prefix);

// Both items exist and lie on one file system.
[[nodiscard]] bool SameFileSystem(const FolderItem& a, const FolderItem& b);

// A folder that only this user may enter, on the file system of near (an
// existing folder): the user's private temporary folder when it lies there,
// else the hidden folder near/name, made with mode 0700 and refused when it
// exists but is not a folder owned by this user and closed to others.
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

}  // namespace fw::SafeFiles
