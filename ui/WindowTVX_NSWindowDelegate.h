#pragma once
// Listens to its window's reports of completed full-screen changes and
// passes them to the window through its interface.

#include "framework/base/Ref.h"

namespace fw {
class Window;
}
class WindowTVX_NSWindowDelegate_Interface;

class WindowTVX_NSWindowDelegate final {
 public:
  // Hooks the window's FullScreenEntered and FullScreenExited.
  explicit WindowTVX_NSWindowDelegate(fw::Window& window);

  // Back reference to the owning window; never owning.
  WindowTVX_NSWindowDelegate_Interface* xInterface = nullptr;

  void windowDidEnterFullScreen();
  void windowDidExitFullScreen();
};
