#include "windows/UtilityWindows.h"

#include "core/CorePreferences.h"
#include "windows/wndAbout.h"
#include "windows/wndLocalHelpViewer.h"
#include "windows/wndRate.h"

namespace UtilityWindows {

void PresentWindow(const fw::Ref<WindowTVX>& window) {
  if (Present) {
    Present(window);
  } else {
    window->Show("", false);
  }
}

void ShowAboutWindow() {
  for (int i = 0, n = fw::Window::WindowCount(); i < n; ++i) {
    if (auto open = fw::Window::WindowAt(i).As<wndAbout>(); open && !open->IsClosed()) {
      PresentWindow(open);
      return;
    }
  }
  auto about = fw::New<wndAbout>();
  about->SetAnimationStyle(1);
  PresentWindow(about);
}

void ShowLocalHelpViewer() {
  auto help = fw::New<wndLocalHelpViewer>();
  help->ConfigureControls();
  PresentWindow(help);
}

void AskToRate() {
  if (CorePreferences::GetPrefsBoolValue("AppStoreRateDontAskAgain") ||
      CorePreferences::GetPrefsBoolValue("HasRated"))
    return;
  const fw::DateTime now = wndRate::CurrentTime();
  fw::Ref<fw::DateTime> since = CorePreferences::GetPrefsDateValue("AppStoreRateLastAsk", nullptr);
  if (!since) since = CorePreferences::GetPrefsDateValue(wndRate::kFirstLaunchDate, nullptr);
  if (!since) {
    // The first use is the first time the game reaches its menu; the days of
    // use and the first prompt count from it.
    CorePreferences::SetPrefsValue(wndRate::kFirstLaunchDate, fw::New<fw::DateTime>(now));
    return;
  }
  if (!(now > since->AddInterval(0, 0, 14))) return;
  PresentWindow(fw::New<wndRate>());
  CorePreferences::SetPrefsValue("AppStoreRateLastAsk", fw::New<fw::DateTime>(now));
}

}  // namespace UtilityWindows
