#pragma once
// The window of a crash of the running program (style -1): a movable modal
// dialog of 600 x 550, not resizable and without frame buttons, shown modally;
// its form's Quit Now buttons end the process. The window holds one control,
// the form myBugReporter, filling its content; closing the window closes the
// form. Make it with fw::New<wndBugReporter>().

#include "ui/WindowTVX.h"

#include "windows/ccBugReporter.h"

class wndBugReporter : public WindowTVX {
 public:
  wndBugReporter();
  ~wndBugReporter() override;

  [[nodiscard]] fw::Ref<ccBugReporter> myBugReporter() const;
};
