#include "app/TimerCheckWebGlobal.h"

#include "app/Startup.h"

#include "core/CorePreferences.h"
#include "core/ServiceHooks.h"
#include "ui/CoreBasicUI.h"

TimerCheckWebGlobal::TimerCheckWebGlobal() { Action = [] { Check(); }; }

void TimerCheckWebGlobal::Check() {
  if (!Startup::ApplicationStartupHandled) return;
  // Without update checking there is no update mechanism, and a silent check
  // would only tell the user the copy is damaged.
  const bool updatesAllowed = !Startup::xStartupOptions || Startup::xStartupOptions->UpdateCheckingAllowed;
  if (updatesAllowed && CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"))
    CoreBasicUI::ShowCheckForUpdates("", true);
  if (!CorePreferences::GetPrefsBoolValue("WebNoticesCheckDisabled") && ServiceHooks::CheckForWebNotices)
    ServiceHooks::CheckForWebNotices();
}
