#include "app/Startup.h"

#include "app/App.h"
#include "app/CoreWhiteLabelMenus.h"
#include "app/LocalPreferences.h"
#include "app/MenuBarMain.h"
#include "app/MenuItems.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "core/ServiceHooks.h"
#include "core/UpdateCheckerTVX.h"
#include "ui/CoreBasicUI.h"

#include "framework/system/Application.h"
#include "framework/controls/MenuItem.h"
#include "framework/base/Random.h"
#include "framework/files/StandardFolders.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"
#include "framework/system/UserDefaults.h"
#include "framework/base/TextEncoding.h"
#include "framework/files/Volume.h"

#include <string>
#include <utility>
#include <vector>

namespace Startup {

namespace {

std::vector<std::string>& Waiting() {
  static std::vector<std::string> waiting;
  return waiting;
}

void Refuse(const std::string& message) { CoreBasicUI::MsgBoxTVX(message); }

std::string DamagedCopyExplanation() {
  return std::string("This copy of ") + CoreWhiteLabel::kProductName +
         " is likely damaged. Please download and install a fresh copy from the " + CoreWhiteLabel::kCompanyName +
         " web site.";
}

// One line of the inventory names one item directly inside the resources
// folder; a name that would lead elsewhere ("." or "..", or one holding a
// slash) names nothing there.
bool ResourcePresent(const fw::Ref<fw::FolderItem>& folder, const std::string& name) {
  if (!folder || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  const fw::Ref<fw::FolderItem> item = folder->Child(name);
  return item && item->Exists() && item->IsReadable();
}

bool CheckInventory() {
  const std::string heading = std::string(CoreWhiteLabel::kProductName) + " could not be launched as the internal ";
  const fw::Ref<fw::FolderItem> file = FolderItemExtension::GetLocalSupportFileTVX(false, "ResourceInventory.txt");
  fw::EncodedString text;
  if (!file || !file->Exists() ||
      !FolderItemExtension::ReadContentsSmartTVX(file, text, std::nullopt, false, true, true)) {
    Refuse(heading + "resource inventory file could not be found or read.\n\n" + DamagedCopyExplanation());
    return false;
  }
  const fw::Ref<fw::FolderItem> folder = FolderItemExtension::GetLocalSupportFileTVX(false);
  for (const std::string& line : fw::Split(text.Bytes, fw::EndOfLine())) {
    if (line.empty()) continue;
    if (!ResourcePresent(folder, line)) {
      Refuse(heading + "resource \"" + line + "\" was missing or could not be read.\n\n" + DamagedCopyExplanation());
      return false;
    }
  }
  return true;
}

// Every "^0" of the item's text becomes the product's name.
void NameProduct(const fw::Ref<fw::MenuItem>& item) {
  item->SetValue(fw::ReplaceAll(item->Value(), "^0", CoreWhiteLabel::kProductName));
}

void RemoveItem(const fw::Ref<fw::MenuItem>& item) {
  if (item) MenuBarMain::Instance()->Remove(item);
}

bool CheckFreeSpace() {
  const fw::Ref<fw::FolderItem> data = fw::SpecialFolder::ApplicationData();
  const auto space = fw::Volume::SpaceFor(data ? data->NativePath() : std::string("/"));
  // A volume the system cannot measure is no reason to refuse the start.
  if (!space) {
    fw::System::DebugLog("The free space of the user's data volume could not be measured.");
    return true;
  }
  if (space->FreeBytes >= kMinimumFreeBytes) return true;
  fw::System::DebugLog("Failed to launch: Insufficient boot volume free disk space!");
  Refuse("A minimum of 100 MB of free hard drive space is required on the startup disk \"" + space->DisplayName +
         "\" to use " + CoreWhiteLabel::kProductName + ".\n\nPlease free up disk space and try again.");
  return false;
}

bool CheckExecutable() {
  const fw::Ref<fw::FolderItem> exe =
      ExecutableFileProvider ? ExecutableFileProvider() : fw::Application::ExecutableFile();
  if (exe && exe->Exists()) return true;
  const std::string line = "This application was unable to find the executable file from where it was launched.";
  fw::System::DebugLog(line);
  Refuse(line + "\n\nPlease report this error to " + CoreWhiteLabel::kCompanyName +
         " along with details about the installation of this application.");
  return false;
}

bool CheckBuildDate() {
  fw::Ref<fw::DateTime> date;
  if (BuildDateProvider) {
    date = BuildDateProvider();
  } else if (auto app = App::Current()) {
    date = app->BuildDateTime();
  }
  if (date) return true;
  const std::string line = "Unable to determine build date for this application.";
  fw::System::DebugLog(line);
  Refuse(line + "\n\nPlease redownload this program.");
  return false;
}

}  // namespace

bool LoadEssentials(const fw::Ref<StartupOptionsTVX>& options) {
  xStartupOptions = options;
  GlobalMethods::MasterRandom = fw::New<fw::Random>();
  if (ServiceHooks::BugReporterInitialize) ServiceHooks::BugReporterInitialize();
  if (options->CheckInventory && !CheckInventory()) return false;
  GlobalMethods::CachedDebugMode = CorePreferences::GetPrefsBoolValue("ShowDebugMenu", "", true);
  return true;
}

bool StandardInitialize() {
  LocalPreferences::Install();
  CorePreferences::Load();
  if (GlobalMethods::DebuggingEnabledTVX())
    fw::System::DebugLog("Debugging Enabled: " + GlobalMethods::GetBundleName());
  if (!CheckFreeSpace()) return false;
  if (ServiceHooks::MakeWebNoticeChecker) ServiceHooks::MakeWebNoticeChecker();
  NameProduct(fw::Ref<fw::MenuItem>(HelpAbout()));
  NameProduct(HelpHelp());
  if (!xStartupOptions->HasOnlineHelp) {
    RemoveItem(HelpHelp());
    RemoveItem(fw::Ref<fw::MenuItem>(HelpDividerSection4()));
  }
  if (!CheckExecutable()) return false;
  if (!CheckBuildDate()) return false;
  if (ServiceHooks::RemoveDownloadLeftovers) ServiceHooks::RemoveDownloadLeftovers();
  StandardInitialize_ConfigureSU();
  if (ServiceHooks::CrashLogCheck) ServiceHooks::CrashLogCheck();
  CoreWhiteLabel::StartupExtras();
  return true;
}

void StandardInitialize_ConfigureSU() {
  if (!xStartupOptions->UpdateCheckingAllowed) {
    RemoveItem(fw::Ref<fw::MenuItem>(HelpCheckforUpdates()));
    return;
  }
  if (CoreBasicUI::MakeUpdateChecker) CoreBasicUI::xUpdateChecker = CoreBasicUI::MakeUpdateChecker();
  if (!xStartupOptions->AllowSparkle) return;
  const fw::Ref<fw::FolderItem> framework = FolderItemExtension::GetFramework("Sparkle.framework");
  if (!framework || !framework->Exists()) {
    fw::System::DebugLog("Failed to load Sparkle updater framework as it could not be found!");
    return;
  }
  // No appcast updater can be loaded on this platform: a folder of that
  // name is never run, and the version check does every check.
  SparkleLoaded = false;
}

void Finalize() {
  // The menu is up: what the background checks held back may show now.
  ServiceHooks::ReleaseHeld();
  const bool first = ++FinalizeCount == 1;
  const StartupOptionsTVX& options = *xStartupOptions;
  const bool noticesOn =
      options.WebNoticeCheckingAllowed && !CorePreferences::GetPrefsBoolValue("WebNoticesCheckDisabled");
  // One timer at a time. A running one is kept, so that the background
  // checks come every 12 hours however often play returns to the menu; it
  // is replaced (and so ended) when the checks are off.
  const bool keepTimer = noticesOn && xTimerCheckGlobalWeb &&
                         xTimerCheckGlobalWeb->RunMode() == fw::Timer::RunModes::Multiple;
  if (!keepTimer) xTimerCheckGlobalWeb = std::make_unique<TimerCheckWebGlobal>();

  // The update and notice checks run at the first showing of the menu only;
  // afterwards the timer repeats them.
  const bool updatesOn = options.UpdateCheckingAllowed && CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup");
  if (first && updatesOn) CoreBasicUI::ShowCheckForUpdates("", true);
  if (CoreBasicUI::xSparkleChecker) CoreBasicUI::xSparkleChecker->automaticallyChecksForUpdates = updatesOn;
  if (options.AllowAskToRate) CoreBasicUI::AskToRate();
  if (noticesOn) {
    if (first && ServiceHooks::CheckForWebNotices) ServiceHooks::CheckForWebNotices();
    if (!keepTimer) {
      xTimerCheckGlobalWeb->SetRunMode(fw::Timer::RunModes::Multiple);
      xTimerCheckGlobalWeb->SetPeriod(TimerCheckWebGlobal::kPeriodMs);
    }
  }
  // Settings read from a damaged file were reset: the user hears it once,
  // with the place of the old file, not only the system log, and over the
  // menu, once it is on screen.
  // A settings folder that others could change is not used at all: the
  // user hears that the settings last only until the program quits. And
  // saves that failed before the menu came are told here, with the rest.
  std::vector<std::string> setAside = fw::UserDefaults::TakeSetAside();
  std::vector<std::string> refused = fw::UserDefaults::TakeRefusedFolders();
  std::vector<std::string> waiting = std::exchange(Waiting(), {});
  if (!setAside.empty() || !refused.empty() || !waiting.empty()) {
    auto tell = [setAside = std::move(setAside), refused = std::move(refused), waiting = std::move(waiting)] {
      for (const std::string& kept : setAside) {
        CoreBasicUI::MsgBoxTVX("Your settings could not be read and were reset; the old file was kept as " +
                               FolderItemExtension::AbbreviateHomeInTextTVX(kept) + ".");
      }
      for (const std::string& folder : refused) {
        CoreBasicUI::MsgBoxTVX("Your settings are kept only until the program quits: the folder " +
                               FolderItemExtension::AbbreviateHomeInTextTVX(folder) +
                               " belongs to someone else, or others may change it.");
      }
      for (const std::string& sentence : waiting) CoreBasicUI::MsgBoxTVX(sentence);
    };
    if (AfterMenuFrame) {
      AfterMenuFrame(std::move(tell));
    } else {
      tell();
    }
  }
  ApplicationStartupHandled = true;
  if (auto app = App::Current()) app->EventLoadedPrefs();
}

void TellUser(const std::string& sentence) {
  if (ApplicationStartupHandled) {
    CoreBasicUI::MsgBoxTVX(sentence);
  } else {
    Waiting().push_back(sentence);
  }
}

void Reset() {
  Waiting().clear();
  xStartupOptions = nullptr;
  ApplicationStartupHandled = false;
  xTimerCheckGlobalWeb.reset();
  FinalizeCount = 0;
  SparkleLoaded = false;
  CoreBasicUI::xUpdateChecker = nullptr;
  CoreBasicUI::xSparkleChecker = nullptr;
  ExecutableFileProvider = nullptr;
  AfterMenuFrame = nullptr;
  BuildDateProvider = nullptr;
}

}  // namespace Startup
