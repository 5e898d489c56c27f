/*
 * Carries update status from CoreWhiteLabel to the panes on screen, and gives ServiceHooks the
 * opener of the version history. Nothing here remembers a pane: each call walks the open windows
 * afresh, so panes may come and go between reports. Register has to run before a report can arrive
 * this way.
 */
#include "windows/SoftwareUpdateStatus.h"

#include "windows/ccSoftwareUpdate.h"
#include "windows/wndVersionHistory.h"

#include "core/CoreWhiteLabel.h"
#include "core/ServiceHooks.h"
#include "ui/CoreBasicUI.h"
#include "ui/WindowTVX.h"

#include <vector>

namespace SoftwareUpdateStatus {

void Progress(int64_t value, int64_t maximum, bool busy, const std::string& message) {
  const int count = fw::Window::WindowCount();
  for (int i = 0; i < count; ++i) {
    auto window = fw::Window::WindowAt(i).As<WindowTVX>();
    if (!window) continue;
    // Level by level: the window's own containers, then theirs, and so on.
    std::vector<fw::Ref<fw::ContainerControl>> list = CoreBasicUI::FindContainers(fw::Ref<fw::Window>(window));
    // Goes by index because the push_back below makes the list grow under the loop, which would
    // invalidate iterators; entry is a copy of the reference for the same reason.
    for (size_t position = 0; position < list.size(); ++position) {
      const fw::Ref<fw::ContainerControl> entry = list[position];
      if (auto pane = entry.As<ccSoftwareUpdate>()) pane->UpdateFromStatus(value, maximum, busy, message);
      for (auto& inner : CoreBasicUI::FindContainers(entry)) list.push_back(inner);
    }
  }
}

void RefreshAutoCheckGUI(bool value) {
  const int count = fw::Window::WindowCount();
  for (int i = 0; i < count; ++i) {
    auto window = fw::Window::WindowAt(i).As<WindowTVX>();
    if (!window) continue;
    if (auto pane = window->ControlByName("ccSoftwareUpdate1").As<ccSoftwareUpdate>()) {
      pane->chkSUCheckAtStartup()->SetValue(value);
      return;
    }
  }
}

void Register() {
  CoreWhiteLabel::SoftwareUpdateProgressHandler = Progress;
  CoreWhiteLabel::SoftwareUpdateRefreshAutoCheckGUIHandler = RefreshAutoCheckGUI;
  ServiceHooks::ShowVersionHistory = wndVersionHistory::ShowPage;
}

}  // namespace SoftwareUpdateStatus
