/*
 * Builds a window around one named page viewer and lets ShowPage decide whether to reuse an open
 * window or create one, so repeated calls leave a single window in place.
 */
#include "windows/wndVersionHistory.h"

#include "framework/system/Thread.h"

wndVersionHistory::wndVersionHistory() {
  SetTitle("Version History");
  SetType(kFloating);
  SetSize(600, 400);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);
  SetHasCloseButton(true);
  SetHasMaximizeButton(true);
  SetHasMinimizeButton(true);
  SetHasFullScreenButton(false);
  SetResizeable(true);
  SetPlacement(kPlacementParentScreen);
  SetMenuBarVisible(true);
  IncludeInWindowMenu = false;

  auto viewer = fw::New<HTMLViewerTVX>();
  viewer->SetName("htmlMessage");
  AddControl(viewer);
  viewer->SetBounds(0, 0, 600, 400);
  // Locked on all four edges and starting at the full 600 by 400, the viewer stretches with the
  // window.
  viewer->LockLeft = viewer->LockTop = viewer->LockRight = viewer->LockBottom = true;
  AddStandardMenuHandlers();
}

fw::Ref<HTMLViewerTVX> wndVersionHistory::htmlMessage() const {
  return ControlByName("htmlMessage").As<HTMLViewerTVX>();
}

void wndVersionHistory::ShowPage(const std::string& fileURL) {
  for (int i = 0; i < fw::Window::WindowCount(); ++i) {
    if (auto open = fw::Window::WindowAt(i).As<wndVersionHistory>(); open && !open->IsClosed()) {
      // The qualified name calls the framework's Show directly, bypassing any override, unlike the
      // two-argument Show for a new window.
      open->fw::Window::Show();
      return;
    }
  }
  auto window = fw::New<wndVersionHistory>();
  window->htmlMessage()->LoadURL(fileURL);
  window->Show("", false);
}
