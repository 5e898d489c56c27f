#pragma once
// The software update as start-up sets it up: the registration of its
// windows and status handlers, and the two update mechanisms.

#include "core/UpdateCheckerTVX.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

namespace SoftwareUpdate {

// The Updates panes' status handlers, the version-history window and the
// maker of the version check that start-up uses.
void Register();

// The program's own version check, for CoreBasicUI::xUpdateChecker.
[[nodiscard]] fw::Ref<CoreBasicUI::UpdateCheckerTVX> MakeUpdateChecker();
// The appcast updater when its framework loads from the folder (never on
// this system): nil otherwise, and Startup::SparkleLoaded says which.
[[nodiscard]] fw::Ref<CoreBasicUI::AppcastUpdaterTVX> MakeAppcastUpdater(const fw::Ref<fw::FolderItem>& folder);

}  // namespace SoftwareUpdate
