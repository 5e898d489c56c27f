/*
 * Forwards the window's full-screen reports to whatever xInterface points at, and drops them while
 * it is null.
 */
#include "ui/WindowTVX_NSWindowDelegate.h"

#include "framework/controls/Window.h"

#include "ui/WindowTVX.h"

WindowTVX_NSWindowDelegate::WindowTVX_NSWindowDelegate(fw::Window& window) {
  // Both handlers capture this, so the object must outlive them.
  window.FullScreenEntered = [this] { windowDidEnterFullScreen(); };
  window.FullScreenExited = [this] { windowDidExitFullScreen(); };
}

void WindowTVX_NSWindowDelegate::windowDidEnterFullScreen() {
  if (xInterface) xInterface->Interface_FullScreenEntered();
}

void WindowTVX_NSWindowDelegate::windowDidExitFullScreen() {
  if (xInterface) xInterface->Interface_FullScreenExited();
}
