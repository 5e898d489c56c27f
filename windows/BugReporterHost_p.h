#pragma once
// What the three bug-report windows share: a window of 600 x 550 with the
// form filling it under the name "myBugReporter", the standard menu
// handlers, and the form's close handling run as the window closes. The
// windows differ in kind, smallest size and frame buttons. Private to them.

#include "ui/WindowTVX.h"

#include "windows/ccBugReporter.h"

struct BugReporterHost {
  int type = fw::Window::kDocument;
  int minWidth = ccBugReporter::kWidth;
  int minHeight = ccBugReporter::kHeight;
  bool resizeable = true;
  bool frameButtons = true;

  void Build(WindowTVX& window) const {
    window.SetType(type);
    window.SetTitle("");
    window.SetSize(ccBugReporter::kWidth, ccBugReporter::kHeight);
    window.SetMinimumSize(minWidth, minHeight);
    window.SetMaximumSize(32000, 32000);
    window.SetResizeable(resizeable);
    window.SetHasCloseButton(frameButtons);
    window.SetHasMinimizeButton(frameButtons);
    window.SetHasMaximizeButton(frameButtons);
    window.SetHasFullScreenButton(false);
    window.SetPlacement(fw::Window::kPlacementParentScreen);
    window.SetMenuBarVisible(true);

    auto form = fw::New<ccBugReporter>();
    form->SetName("myBugReporter");
    window.AddControl(form);
    form->SetBounds(0, 0, ccBugReporter::kWidth, ccBugReporter::kHeight);
    form->LockLeft = form->LockTop = form->LockRight = form->LockBottom = true;
    form->SetVisible(true);
    form->TheCrashLog.clear();
    form->ReporterStyle = ccBugReporter::ReporterStyles::ContactSupport;

    window.AddStandardMenuHandlers();
    // The form goes with its window: nothing it started outlives the close.
    fw::WeakRef<ccBugReporter> weak(form);
    // Nothing the user wrote is closed away without a word.
    window.Events.CancelClose = [weak](bool appQuitting) {
      const fw::Ref<ccBugReporter> f = weak.Value();
      return f && f->Event_CancelClose(appQuitting);
    };
    window.Events.Close = [weak] {
      if (const fw::Ref<ccBugReporter> f = weak.Value()) f->Event_Close();
    };
  }
};
