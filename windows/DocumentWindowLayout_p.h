#pragma once
// The frame of the help, notice, about and rating windows: a document window
// with a close box, never full screen, that keeps the menu bar. Private to
// these windows.

#include "ui/WindowTVX.h"

#include <string>

struct DocumentWindowLayout {
  std::string title;
  int width = 0, height = 0;
  int minWidth = 64, minHeight = 64;
  int maxWidth = 32000, maxHeight = 32000;
  bool minimizeAndZoom = false;
  bool resizeable = false;
  int placement = fw::Window::kPlacementMainScreen;

  void ApplyTo(WindowTVX& window) const {
    window.SetType(fw::Window::kDocument);
    window.SetTitle(title);
    window.SetSize(width, height);
    window.SetMinimumSize(minWidth, minHeight);
    window.SetMaximumSize(maxWidth, maxHeight);
    window.SetHasCloseButton(true);
    window.SetHasMinimizeButton(minimizeAndZoom);
    window.SetHasMaximizeButton(minimizeAndZoom);
    window.SetHasFullScreenButton(false);
    window.SetResizeable(resizeable);
    window.SetPlacement(placement);
    window.SetMenuBarVisible(true);
  }
};
