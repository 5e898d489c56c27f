/*
 * Refuses every load and throws from either check; the background one calls the virtual
 * checkForUpdates, so overriding that changes both.
 */
#include "framework/net/AppcastUpdater.h"

namespace fw {

bool AppcastUpdater::LoadFramework(const Ref<FolderItem>&) { return false; }

void AppcastUpdater::checkForUpdates() {
  throw AppcastUpdaterError("No appcast updater framework is available on this system.");
}

void AppcastUpdater::checkForUpdatesInBackground() { checkForUpdates(); }

}  // namespace fw
