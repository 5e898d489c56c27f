/*
 * Connects the update windows, the version check and the leftover removal to the hooks start-up
 * calls, and builds both update mechanisms on request.
 */
#include "services/SoftwareUpdate.h"

#include "services/LegacyUpdateEngine.h"
#include "services/SparkleTVX.h"
#include "windows/SoftwareUpdateStatus.h"
#include "windows/UpdatePackageFiles.h"

#include "core/ServiceHooks.h"

namespace SoftwareUpdate {

void Register() {
  SoftwareUpdateStatus::Register();
  CoreBasicUI::MakeUpdateChecker = MakeUpdateChecker;
  ServiceHooks::RemoveDownloadLeftovers = [] { UpdatePackageFiles::RemoveLeftovers(); };
}

fw::Ref<CoreBasicUI::UpdateCheckerTVX> MakeUpdateChecker() {
  auto engine = fw::New<LegacyUpdateEngine>();
  engine->Yield = true;
  return engine;
}

fw::Ref<CoreBasicUI::AppcastUpdaterTVX> MakeAppcastUpdater(const fw::Ref<fw::FolderItem>& folder) {
  Startup::SparkleLoaded = fw::AppcastUpdater::LoadFramework(folder);
  // The flag is stored before this test, so it is right on the nil return too.
  if (!Startup::SparkleLoaded) return nullptr;
  return fw::New<SparkleTVX>(fw::New<fw::AppcastUpdater>());
}

}  // namespace SoftwareUpdate
