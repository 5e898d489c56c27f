/*
 * Fills a BugReporterHost with this window's type, size limits and frame options, has it build the
 * window, and finds the form again by name.
 */
#include "windows/wndBugReporter.h"

#include "windows/BugReporterHost_p.h"

wndBugReporter::wndBugReporter() {
  BugReporterHost{.type = fw::Window::kMovableModal,
                  .minWidth = 454,
                  .minHeight = 444,
                  .resizeable = false,
                  .frameButtons = false}
      .Build(*this);
}

wndBugReporter::~wndBugReporter() = default;

fw::Ref<ccBugReporter> wndBugReporter::myBugReporter() const {
  return ControlByName("myBugReporter").As<ccBugReporter>();
}
