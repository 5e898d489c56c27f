#pragma once
// Shows a file to the user in the desktop's file manager: selected, through
// the desktop's file-manager service on the session bus, else by opening
// the folder that holds it. The file itself is never opened or run.
//
// The bus is asked without waiting for the answer, so a file manager that
// takes the call and is slow to answer holds nothing up. The folder is
// opened only when the bus says no file manager is there or the file
// manager answers with an error: one window, never two.

#include <functional>
#include <string>

namespace fw {

class FolderItem;

// False when the item does not exist or no file manager could be asked.
// settled, when given, runs from the event loop once the request is over
// (answered, refused and the folder opened, or given up after
// kFileManagerWaitMs); at once when nothing was left to wait for.
bool ShowInFileManager(const FolderItem& item, std::function<void()> settled = {});
// How long a file manager that took the call is waited for.
inline constexpr int kFileManagerWaitMs = 5000;
// Tests catch the paths instead of asking the desktop (empty restores).
void SetFileManagerRevealer(std::function<void(const std::string& path)> revealer);

}  // namespace fw
