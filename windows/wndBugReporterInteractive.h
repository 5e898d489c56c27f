#pragma once
// The contact-support window (style 0) that "Contact Support..." opens: a
// document window, 600 x 550 at the least, with close, minimise and maximise
// buttons. Each opening makes a new one. The window holds one control, the
// form myBugReporter, filling its content; closing the window closes the form.
// Make it with fw::New<wndBugReporterInteractive>().

#include "ui/WindowTVX.h"

#include "windows/ccBugReporter.h"

class wndBugReporterInteractive : public WindowTVX {
 public:
  wndBugReporterInteractive();
  ~wndBugReporterInteractive() override;

  [[nodiscard]] fw::Ref<ccBugReporter> myBugReporter() const;
};
