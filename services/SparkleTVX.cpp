/*
 * Passes check requests down to the wrapped updater and its findings back up into the saved update
 * status. A check copies the settings held here into the updater, then starts it; the updater
 * later calls the handlers the constructor installed, and those with an outcome to report go
 * through UpdateGUI. The handlers capture this object, so they are installed and removed with it.
 */
#include "services/SparkleTVX.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/GlobalMethods.h"
#include "ui/CoreBasicUI.h"
#include "ui/GlobalLocalization.h"

#include "framework/base/DateTime.h"
#include "framework/base/System.h"

namespace {

void Trace(const char* event) {
  if (GlobalMethods::DebuggingEnabledTVX()) fw::System::DebugLog(event);
}

}  // namespace

std::string SparkleTVX::kLocal_MissingSoftwareUpdateInfo(const std::string&) {
  return "Software update information not found!";
}
std::string SparkleTVX::kLocal_UpdateAvailable(const std::string&) { return "Update to version ^0 available!"; }
std::string SparkleTVX::kLocal_NoUpdates(const std::string&) { return "No updates are available."; }

SparkleTVX::SparkleTVX(fw::Ref<fw::AppcastUpdater> updater) : updater_(std::move(updater)) {
  updater_->updaterDidNotFindUpdate = [this] { updaterDidNotFindUpdate(); };
  updater_->didFindValidUpdate = [this](const fw::AppcastUpdater::Item& item) { didFindValidUpdate(item); };
  updater_->didFinishLoadingAppcast = [this](const fw::AppcastUpdater::Appcast& a) { didFinishLoadingAppcast(a); };
  updater_->updaterWillRelaunchApplication = [this] { updaterWillRelaunchApplication(); };
}

// The updater is reference-counted and may outlive this wrapper, so the handlers are emptied here;
// a later call through one would use a destroyed object.
SparkleTVX::~SparkleTVX() {
  updater_->updaterDidNotFindUpdate = nullptr;
  updater_->didFindValidUpdate = nullptr;
  updater_->didFinishLoadingAppcast = nullptr;
  updater_->updaterWillRelaunchApplication = nullptr;
}

bool SparkleTVX::updateInProgress() const { return updater_->updateInProgress(); }

// Runs before each check, because a change to this wrapper's fields does not reach the updater by
// itself.
void SparkleTVX::PushSettings() {
  updater_->automaticallyChecksForUpdates = automaticallyChecksForUpdates;
  updater_->updateCheckInterval = updateCheckInterval;
  updater_->feedURL = feedURL;
}

void SparkleTVX::checkForUpdates() {
  PushSettings();
  try {
    updater_->checkForUpdates();
  } catch (const fw::AppcastUpdaterError& e) {
    // Callers see one exception type with the same message and number, and need not know the
    // framework's own.
    throw CoreBasicUI::AppcastUpdaterException(e.Message, e.ErrorNumber);
  }
}

void SparkleTVX::checkForUpdatesInBackground() {
  PushSettings();
  try {
    updater_->checkForUpdatesInBackground();
  } catch (const fw::AppcastUpdaterError& e) {
    throw CoreBasicUI::AppcastUpdaterException(e.Message, e.ErrorNumber);
  }
}

void SparkleTVX::UpdateGUI(const std::string& message) {
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", message);
  CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", fw::New<fw::DateTime>(fw::DateTime::Now()));
  CoreWhiteLabel::SoftwareUpdateProgress(0, 100, false, "");
}

void SparkleTVX::updaterDidNotFindUpdate() {
  Trace("updaterDidNotFindUpdate");
  UpdateGUI(kLocal_NoUpdates());
}

void SparkleTVX::didFindValidUpdate(const fw::AppcastUpdater::Item& item) {
  Trace("didFindValidUpdate");
  UpdateGUI(GlobalLocalization::LocalizeTVX(kLocal_UpdateAvailable(), item.DisplayVersionString));
  CoreBasicUI::ActivateApplication();
}

void SparkleTVX::didFinishLoadingAppcast(const fw::AppcastUpdater::Appcast& appcast) {
  Trace("didFinishLoadingAppcast");
  // Reports only a feed without an item list; with a list, the message comes from the found or the
  // not-found handler.
  if (!appcast.items) UpdateGUI(kLocal_MissingSoftwareUpdateInfo());
}

void SparkleTVX::updaterWillRelaunchApplication() {
  Trace("updaterWillRelaunchApplication");
  // The hook may be unset, and calling an empty std::function throws.
  if (PerformAlmostQuit) PerformAlmostQuit();
}
