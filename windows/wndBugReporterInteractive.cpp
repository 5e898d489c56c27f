/*
 * Builds the contact-support window through BugReporterHost as a resizable document window with a
 * larger minimum size, and finds the form inside it by name.
 */
#include "windows/wndBugReporterInteractive.h"

#include "windows/BugReporterHost_p.h"

wndBugReporterInteractive::wndBugReporterInteractive() {
  BugReporterHost{.type = fw::Window::kDocument,
                  .minWidth = 600,
                  .minHeight = 550,
                  .resizeable = true,
                  .frameButtons = true}
      .Build(*this);
}

wndBugReporterInteractive::~wndBugReporterInteractive() = default;

fw::Ref<ccBugReporter> wndBugReporterInteractive::myBugReporter() const {
  return ControlByName("myBugReporter").As<ccBugReporter>();
}
