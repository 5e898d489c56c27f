#pragma once
// The user's standard folders (the framework's SpecialFolder module), found
// by the XDG base directories. Each answer is a fresh item; it may not exist
// yet except where noted, and is nil when the place cannot be named at all.

#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

namespace fw::SpecialFolder {

// $XDG_DATA_HOME, else ~/.local/share: where applications keep their data.
[[nodiscard]] Ref<FolderItem> ApplicationData();
// $XDG_CONFIG_HOME, else ~/.config.
[[nodiscard]] Ref<FolderItem> Preferences();
// $XDG_STATE_HOME, else ~/.local/state: what a program keeps between runs
// that is neither settings nor data (logs, crash reports).
[[nodiscard]] Ref<FolderItem> State();
// A folder only this user can enter ("tmp" in $XDG_CACHE_HOME, else in
// ~/.cache), made on first use; nil when it cannot be made private (it is
// another's, others may write to it, or it is a link: SafeFiles::MakePrivateFolder).
[[nodiscard]] Ref<FolderItem> Temporary();
[[nodiscard]] Ref<FolderItem> Desktop();
[[nodiscard]] Ref<FolderItem> Documents();
[[nodiscard]] Ref<FolderItem> Downloads();
// $HOME, else the account database's home folder.
[[nodiscard]] Ref<FolderItem> UserHome();
// The folder that holds the users' home folders (the parent of UserHome).
[[nodiscard]] Ref<FolderItem> Home();

}  // namespace fw::SpecialFolder
