/*
 * Resolves the handle in Tag against the live window list at each choice, so an entry whose window
 * is no longer listed returns false.
 */
#include "ui/MenuItem_Window.h"

#include "ui/WindowTVX.h"

MenuItem_Window::MenuItem_Window() {
  Action = [this] { return HandleAction(); };
}

bool MenuItem_Window::HandleAction() {
  if (Tag().IsNil()) return false;
  const int64_t handle = Tag().Int64Value();
  const int n = fw::Window::WindowCount();
  for (int i = 0; i < n; ++i) {
    auto w = fw::Window::WindowAt(i).As<WindowTVX>();
    if (w.IsNil() || w->Handle() != handle) continue;
    w->Show("", false);
    return true;
  }
  return false;
}
