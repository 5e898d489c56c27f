/*
 * Opens the about, help and rating windows, and hands the openers to ServiceHooks. About and help
 * look through the open windows before they make one, while each rating request makes a new window
 * and leaves its showing to ShowWhenFree.
 */
#include "windows/UtilityWindows.h"

#include "core/ServiceHooks.h"
#include "windows/wndAbout.h"
#include "windows/wndLocalHelpViewer.h"
#include "windows/wndRate.h"

namespace UtilityWindows {

void ShowWhenFree(const fw::Ref<WindowTVX>& window) {
  // The lambda's own reference keeps the window alive while it waits. The window may be closed in
  // the meantime, hence the check before it is shown.
  ServiceHooks::ShowWhenFree([window] {
    if (!window->IsClosed()) window->Show("", false);
  });
}

void ShowAboutWindow() {
  for (int i = 0, n = fw::Window::WindowCount(); i < n; ++i) {
    if (auto open = fw::Window::WindowAt(i).As<wndAbout>(); open && !open->IsClosed()) {
      open->Show("", false);
      return;
    }
  }
  auto about = fw::New<wndAbout>();
  about->SetAnimationStyle(1);
  about->Show("", false);
}

void ShowLocalHelpViewer() {
  // One help window: asked again, the open one comes forward.
  for (int i = 0, n = fw::Window::WindowCount(); i < n; ++i) {
    if (auto open = fw::Window::WindowAt(i).As<wndLocalHelpViewer>(); open && !open->IsClosed()) {
      if (open->IsMinimized()) open->Restore();
      open->Show("", false);
      return;
    }
  }
  auto help = fw::New<wndLocalHelpViewer>();
  help->ConfigureControls();
  help->Show("", false);
}

void ShowRateWindow() { ShowWhenFree(fw::New<wndRate>()); }

void RegisterHooks() {
  ServiceHooks::ShowAboutWindow = ShowAboutWindow;
  ServiceHooks::ShowHelpViewer = ShowLocalHelpViewer;
  ServiceHooks::ShowRateWindow = ShowRateWindow;
}

}  // namespace UtilityWindows
