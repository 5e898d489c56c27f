#pragma once
// Shows a file to the user in the desktop's file manager: selected, through
// the desktop's file-manager service on the session bus, else by opening
// the folder that holds it. The file itself is never opened or run.

#include <functional>
#include <string>

namespace fw {

class FolderItem;

// False when the item does not exist or no file manager could be asked.
bool ShowInFileManager(const FolderItem& item);
// Tests catch the paths instead of asking the desktop (empty restores).
void SetFileManagerRevealer(std::function<void(const std::string& path)> revealer);

}  // namespace fw
