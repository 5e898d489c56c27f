#pragma once
// The pictures of the application's own windows and controls, each opened
// by its resource name from the resources folder on first use and kept for
// the rest of the run. A picture that cannot be opened gives nil and is
// looked for again on the next call.

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <functional>
#include <string>

namespace AppPictures {

// How a resource name becomes a picture (nil for none). The default reads
// the file of that name in the resources folder; tests put their own here.
using Opener = std::function<fw::Ref<fw::Picture>(const std::string& resourceName)>;
void SetOpener(Opener opener);

}  // namespace AppPictures

[[nodiscard]] fw::Ref<fw::Picture> picAppIcon();
[[nodiscard]] fw::Ref<fw::Picture> picAppIcon2x();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarGeneralNormal();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarGeneralNormal2x();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarGeneralSelected();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarGeneralSelected2x();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarUpdatesNormal();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarUpdatesNormal2x();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarUpdatesSelected();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarUpdatesSelected2x();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarDebugNormal();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarDebugNormal2x();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarDebugSelected();
[[nodiscard]] fw::Ref<fw::Picture> picToolbarDebugSelected2x();
[[nodiscard]] fw::Ref<fw::Picture> picReportABug();
[[nodiscard]] fw::Ref<fw::Picture> picReportABug2x();
[[nodiscard]] fw::Ref<fw::Picture> picBugReporterContactUs64px();
[[nodiscard]] fw::Ref<fw::Picture> picBugReporterContactUs64px2x();
[[nodiscard]] fw::Ref<fw::Picture> picBugReporterSendLogs64px();
[[nodiscard]] fw::Ref<fw::Picture> picBugReporterSendLogs64px2x();
[[nodiscard]] fw::Ref<fw::Picture> picBugReporterCrashed64px();
[[nodiscard]] fw::Ref<fw::Picture> picBugReporterCrashed64px2x();
[[nodiscard]] fw::Ref<fw::Picture> picReportReceived128px();
[[nodiscard]] fw::Ref<fw::Picture> picReportReceived128px2x();
[[nodiscard]] fw::Ref<fw::Picture> picModernAlert16px();
[[nodiscard]] fw::Ref<fw::Picture> picModernAlert16px2x();
[[nodiscard]] fw::Ref<fw::Picture> picBorderlessResizer();
[[nodiscard]] fw::Ref<fw::Picture> picBorderlessResizer2x();
