#pragma once
// The window that offers the crash report of an earlier run at start-up (style
// 1): a global floating window, 454 x 444 at the least, with close, minimise
// and maximise buttons. The window holds one control, the form myBugReporter,
// filling its content; closing the window closes the form. Make it with
// fw::New<wndBugReporterFloating>().

#include "ui/WindowTVX.h"

#include "windows/ccBugReporter.h"

class wndBugReporterFloating : public WindowTVX {
 public:
  wndBugReporterFloating();
  ~wndBugReporterFloating() override;

  [[nodiscard]] fw::Ref<ccBugReporter> myBugReporter() const;
};
