#pragma once
// How update status reaches the Updates panes: every report goes to every
// ccSoftwareUpdate in every open window of the library's window class, at
// any depth of embedding, and the "check at start-up" box of the
// preferences window's pane follows a change made elsewhere. Register()
// makes these the handlers of CoreWhiteLabel's update status.

#include <cstdint>
#include <string>

namespace SoftwareUpdateStatus {

void Progress(int64_t value, int64_t maximum, bool busy, const std::string& message);
// The pane named "ccSoftwareUpdate1" (the preferences window's) in the
// first open window that holds one.
void RefreshAutoCheckGUI(bool value);

void Register();

}  // namespace SoftwareUpdateStatus
