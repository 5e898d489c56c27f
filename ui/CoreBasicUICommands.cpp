// The application-level commands of the maker's library: the rating prompt,
// the about window and the update check. They reach the windows and updaters
// of the layers above through the hooks those layers register.

#include "ui/CoreBasicUI.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/ServiceHooks.h"
#include "core/UpdateCheckerTVX.h"

#include "framework/base/DateTime.h"
#include "framework/net/Network.h"

namespace CoreBasicUI {

namespace {

void Tell(const std::string& heading, const std::string& explanation = {}) {
  MsgBoxTVX(explanation.empty() ? heading : heading + "\n\n" + explanation);
}

fw::Ref<fw::DateTime> Now() { return fw::New<fw::DateTime>(fw::DateTime::Now()); }

// Fourteen calendar days in local time: a stored date comes back in the zone
// it was written in, and days counted there would be 24-hour days.
bool DueAfter(const fw::Ref<fw::DateTime>& since, const fw::Ref<fw::DateTime>& now) {
  if (!since) return false;
  const fw::DateTime local(*since, fw::TimeZone::Current());
  return now->SecondsFrom1970() > local.AddInterval(0, 0, 14).SecondsFrom1970();
}

}  // namespace

void AskToRate() {
  if (CorePreferences::GetPrefsBoolValue("AppStoreRateDontAskAgain")) return;
  if (CorePreferences::GetPrefsBoolValue("HasRated")) return;
  const fw::Ref<fw::DateTime> now = Now();
  const fw::Ref<fw::DateTime> lastAsk = CorePreferences::GetPrefsDateValue("AppStoreRateLastAsk", nullptr);
  const bool due = lastAsk ? DueAfter(lastAsk, now)
                           : DueAfter(CorePreferences::GetPrefsDateValue(kFirstLaunchDateKey, nullptr), now);
  // Without a rating window in this build there is nothing to offer, and
  // nothing is recorded as asked.
  if (!due || !ServiceHooks::ShowRateWindow) return;
  ServiceHooks::ShowRateWindow();
  CorePreferences::SetPrefsValue("AppStoreRateLastAsk", Now());
}

void RecordFirstLaunchDate() {
  if (!CorePreferences::GetPrefsDateValue(kFirstLaunchDateKey, nullptr))
    CorePreferences::SetPrefsValue(kFirstLaunchDateKey, Now());
}

void OpenOrTellMissing(const std::function<void()>& open, const std::string& what) {
  if (open) {
    open();
    return;
  }
  Tell("The " + what + " is not part of this copy of " + CoreWhiteLabel::kProductName + ".");
}

void ShowAboutWindow() { OpenOrTellMissing(ServiceHooks::ShowAboutWindow, "about window"); }

void ShowCheckForUpdates(const std::string&, bool silent) {
  // With no service address configured no request is ever made; the user who
  // asked is told why, a background check stays quiet.
  if (!CoreWhiteLabel::ServicesEnabled()) {
    if (silent) return;
    // An address that was set but refused is no address at all to the
    // program, but the user who set it needs to hear why it is not used.
    if (const std::string refusal = CoreWhiteLabel::ServiceAddressRefusal(); !refusal.empty())
      Tell(refusal, "Only a secure (https) address is used, so no update check was made.");
    else
      Tell("Cannot check for updates as no update service is configured for this copy of " +
               std::string(CoreWhiteLabel::kProductName) + ".",
           "Online services are turned off; no request was made.");
    return;
  }
  if (!silent && !(NetworkConnected ? NetworkConnected() : fw::Network::IsConnected())) {
    Tell("Cannot check for updates without an internet connection.",
         "Please connect to the internet and try again.");
    return;
  }
  if (xSparkleChecker && Startup::SparkleLoaded) {
    if (xSparkleChecker->updateInProgress()) {
      if (!silent)
        Tell("Cannot check for updates while an update is in progress.",
             "Please wait for the existing update check to complete and try again.");
      return;
    }
    try {
      CoreWhiteLabel::SoftwareUpdateProgress(0, 0, true, "Checking...");
      if (silent) {
        xSparkleChecker->checkForUpdatesInBackground();
      } else {
        xSparkleChecker->checkForUpdates();
      }
    } catch (const AppcastUpdaterException& e) {
      CoreWhiteLabel::SoftwareUpdateProgress(0, 100, false, e.Message);
      if (xSparkleChecker) xSparkleChecker->UpdateGUI(e.Message);
    }
    return;
  }
  if (xUpdateChecker) {
    if (xUpdateChecker->CheckConnected()) {
      if (!silent) Tell("Cannot check for updates while another update checking process is still active.");
      return;
    }
    CoreWhiteLabel::SoftwareUpdateProgress(0, 100, true, "Checking...");
    xUpdateChecker->showAllNotices = !silent;
    xUpdateChecker->CheckGet(CoreWhiteLabel::UpdateCheckURL());
    return;
  }
  Tell("Cannot check for updates as this copy of " + std::string(CoreWhiteLabel::kProductName) + " is damaged.",
       "Please redownload this product from our web site.");
}

}  // namespace CoreBasicUI
