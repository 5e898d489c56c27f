/*
 * Builds the floating form of the crash report window through BugReporterHost, this time resizable
 * and with frame buttons, and finds the form inside it by name.
 */
#include "windows/wndBugReporterFloating.h"

#include "windows/BugReporterHost_p.h"

wndBugReporterFloating::wndBugReporterFloating() {
  BugReporterHost{.type = fw::Window::kGlobalFloating,
                  .minWidth = 454,
                  .minHeight = 444,
                  .resizeable = true,
                  .frameButtons = true}
      .Build(*this);
}

wndBugReporterFloating::~wndBugReporterFloating() = default;

fw::Ref<ccBugReporter> wndBugReporterFloating::myBugReporter() const {
  return ControlByName("myBugReporter").As<ccBugReporter>();
}
