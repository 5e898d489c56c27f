// The registration point of the windows and services built in the layers
// below the application: each feature adds the one call that fills its hooks
// (core/ServiceHooks.h, core/UpdateCheckerTVX.h, CoreWhiteLabel's update
// status handlers). Start-up runs it before its first step.

#include "app/App.h"
#include "app/Startup.h"

// Software update:
#include "services/SoftwareUpdate.h"
#include "services/SparkleTVX.h"
// Web notices, help, about and rating windows:
#include "services/WebNotices.h"
#include "windows/UtilityWindows.h"
#include "windows/wndAbout.h"
// Crash handling and the bug-report form:
#include "services/BugReporter.h"
#include "windows/ccBugReporter.h"
// Preferences window:
#include "app/AppPictures.h"
#include "windows/wndPreferences.h"

#include <map>

namespace Startup {

namespace {

// A window's pictures by the names it asks for; an unknown name gives nil.
using PictureTable = std::map<std::string, fw::Ref<fw::Picture> (*)()>;

fw::Ref<fw::Picture> Named(const PictureTable& pictures, const std::string& name) {
  const auto it = pictures.find(name);
  return it == pictures.end() ? nullptr : it->second();
}

}  // namespace

void RegisterServices() {
  // Software update:
  SoftwareUpdate::Register();
  SparkleTVX::PerformAlmostQuit = [] {
    if (auto app = App::Current()) app->PerformAlmostQuit(), app->QuitWithoutSaving = true;
  };

  // Web notices, help, about and rating windows:
  UtilityWindows::RegisterHooks();
  CoreWhiteLabel::RegisterWebNotices();
  wndAbout::Copyright = [] {
    const fw::Ref<App> app = App::Current();
    return app ? app->LongVersion : std::string();
  };

  // Crash handling and the bug-report form:
  BugReporter::Register();
  BugReporter::ApplicationInfoProvider = [] {
    BugReporter::ApplicationInfo info = BugReporter::CurrentApplicationInfoDefaults();
    if (const fw::Ref<App> app = App::Current()) {
      info.MajorVersion = app->MajorVersion;
      info.MinorVersion = app->MinorVersion;
      info.BugVersion = app->BugVersion;
      info.NonReleaseVersion = app->NonReleaseVersion;
      info.LongVersion = app->LongVersion;
      info.ShortVersion = app->ShortVersion;
      info.PackageInfo = app->PackageInfo;
      info.BuildDate = *app->BuildDateTime();
    }
    return info;
  };
  App::HandleCrash = [](const fw::RuntimeException& error) {
    BugReporter::HandleCrash("RuntimeException", &error, nullptr, "");
  };
  ccBugReporter::QuitNow = [] { App::QuitAfterCrash(); };
  ccBugReporter::PictureProvider = [](const std::string& name) -> fw::Ref<fw::Picture> {
    static const PictureTable pictures = {
        {"picReportABug", picReportABug},
        {"picReportABug2x", picReportABug2x},
        {"picBugReporterContactUs64px", picBugReporterContactUs64px},
        {"picBugReporterContactUs64px2x", picBugReporterContactUs64px2x},
        {"picBugReporterSendLogs64px", picBugReporterSendLogs64px},
        {"picBugReporterSendLogs64px2x", picBugReporterSendLogs64px2x},
        {"picBugReporterCrashed64px", picBugReporterCrashed64px},
        {"picBugReporterCrashed64px2x", picBugReporterCrashed64px2x},
        {"picReportReceived128px", picReportReceived128px},
        {"picReportReceived128px2x", picReportReceived128px2x}};
    return Named(pictures, name);
  };

  // Preferences window:
  wndPreferences::Register();
  wndPreferences::PictureProvider = [](const std::string& name) -> fw::Ref<fw::Picture> {
    static const PictureTable pictures = {
        {"picToolbarGeneralNormal", picToolbarGeneralNormal},
        {"picToolbarGeneralNormal2x", picToolbarGeneralNormal2x},
        {"picToolbarGeneralSelected", picToolbarGeneralSelected},
        {"picToolbarGeneralSelected2x", picToolbarGeneralSelected2x},
        {"picToolbarUpdatesNormal", picToolbarUpdatesNormal},
        {"picToolbarUpdatesNormal2x", picToolbarUpdatesNormal2x},
        {"picToolbarUpdatesSelected", picToolbarUpdatesSelected},
        {"picToolbarUpdatesSelected2x", picToolbarUpdatesSelected2x},
        {"picToolbarDebugNormal", picToolbarDebugNormal},
        {"picToolbarDebugNormal2x", picToolbarDebugNormal2x},
        {"picToolbarDebugSelected", picToolbarDebugSelected},
        {"picToolbarDebugSelected2x", picToolbarDebugSelected2x}};
    return Named(pictures, name);
  };
}

}  // namespace Startup
