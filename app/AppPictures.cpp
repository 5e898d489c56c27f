/*
 * Serves each picture accessor through one shared lookup: the accessor hands its fixed file name
 * to Get, which answers from a map of pictures already opened or else calls the installed opener.
 * With no opener installed, the file is read from the resources folder. The opener and the map
 * live in function statics, so both last for the whole run and are shared by every accessor.
 */
#include "app/AppPictures.h"
#include "app/AppPictures_p.h"

#include "game/content/Veltane.h"

#include "framework/files/FolderItem.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// A missing resources folder, a missing item, a folder of that name, an unreadable file and an
// unsupported format all give nil.
fw::Ref<fw::Picture> OpenFromResources(const std::string& name) {
  const auto file = Veltane::Resources();
  if (file.IsNil()) return nullptr;
  const auto item = file->Child(name);
  if (item.IsNil() || !item->Exists() || item->IsFolder()) return nullptr;
  std::ifstream in(item->NativePath(), std::ios::binary);
  if (!in) return nullptr;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return fw::Picture::FromData(bytes);
  } catch (const fw::UnsupportedFormatException&) {
    // Only the unsupported format is turned into nil; any other exception goes on to the
    // accessor's caller.
    return nullptr;
  }
}

// Made on the first call, and empty until SetOpener fills it; Get takes empty as the sign to read
// the resources folder.
AppPictures::Opener& CurrentOpener() {
  static AppPictures::Opener opener;
  return opener;
}

std::map<std::string, fw::Ref<fw::Picture>>& Cache() {
  static std::map<std::string, fw::Ref<fw::Picture>> cache;
  return cache;
}

// The accessors' one algorithm: the kept picture, else an open by the exact
// resource name; only a picture is kept.
fw::Ref<fw::Picture> Get(const std::string& resourceName) {
  auto& cache = Cache();
  // Looked up with find, since the index operator would add a nil entry for an unknown name.
  if (auto it = cache.find(resourceName); it != cache.end()) return it->second;
  fw::Ref<fw::Picture> pic = CurrentOpener() ? CurrentOpener()(resourceName) : OpenFromResources(resourceName);
  if (pic) cache[resourceName] = pic;
  return pic;
}

}  // namespace

namespace AppPictures {

// Pictures already cached stay, so a new opener is asked only for names not yet kept;
// private_ResetCache makes it answer for all. An empty opener brings the resources folder back.
void SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }
void private_ResetCache() { Cache().clear(); }

}  // namespace AppPictures

#define VELTANE_APP_PICTURE(Name, Resource) \
  fw::Ref<fw::Picture> Name() { return Get(Resource); }

VELTANE_APP_PICTURE(picAppIcon, "picAppIcon.png")
VELTANE_APP_PICTURE(picAppIcon2x, "picAppIcon@2x.png")
VELTANE_APP_PICTURE(picToolbarGeneralNormal, "picToolbarGeneralNormal.png")
VELTANE_APP_PICTURE(picToolbarGeneralNormal2x, "picToolbarGeneralNormal@2x.png")
VELTANE_APP_PICTURE(picToolbarGeneralSelected, "picToolbarGeneralSelected.png")
VELTANE_APP_PICTURE(picToolbarGeneralSelected2x, "picToolbarGeneralSelected@2x.png")
VELTANE_APP_PICTURE(picToolbarUpdatesNormal, "picToolbarUpdatesNormal.png")
VELTANE_APP_PICTURE(picToolbarUpdatesNormal2x, "picToolbarUpdatesNormal@2x.png")
VELTANE_APP_PICTURE(picToolbarUpdatesSelected, "picToolbarUpdatesSelected.png")
VELTANE_APP_PICTURE(picToolbarUpdatesSelected2x, "picToolbarUpdatesSelected@2x.png")
VELTANE_APP_PICTURE(picToolbarDebugNormal, "picToolbarDebugNormal.png")
VELTANE_APP_PICTURE(picToolbarDebugNormal2x, "picToolbarDebugNormal@2x.png")
VELTANE_APP_PICTURE(picToolbarDebugSelected, "picToolbarDebugSelected.png")
VELTANE_APP_PICTURE(picToolbarDebugSelected2x, "picToolbarDebugSelected@2x.png")
VELTANE_APP_PICTURE(picReportABug, "picReportABug.png")
VELTANE_APP_PICTURE(picReportABug2x, "picReportABug@2x.png")
VELTANE_APP_PICTURE(picBugReporterContactUs64px, "picBugReporterContactUs64px.png")
VELTANE_APP_PICTURE(picBugReporterContactUs64px2x, "picBugReporterContactUs64px@2x.png")
VELTANE_APP_PICTURE(picBugReporterSendLogs64px, "picBugReporterSendLogs64px.png")
VELTANE_APP_PICTURE(picBugReporterSendLogs64px2x, "picBugReporterSendLogs64px@2x.png")
VELTANE_APP_PICTURE(picBugReporterCrashed64px, "picBugReporterCrashed64px.png")
VELTANE_APP_PICTURE(picBugReporterCrashed64px2x, "picBugReporterCrashed64px@2x.png")
VELTANE_APP_PICTURE(picReportReceived128px, "picReportReceived128px.png")
VELTANE_APP_PICTURE(picReportReceived128px2x, "picReportReceived128px@2x.png")
VELTANE_APP_PICTURE(picModernAlert16px, "picModernAlert16px.png")
VELTANE_APP_PICTURE(picModernAlert16px2x, "picModernAlert16px@2x.png")
VELTANE_APP_PICTURE(picBorderlessResizer, "picBorderlessResizer.png")
VELTANE_APP_PICTURE(picBorderlessResizer2x, "picBorderlessResizer@2x.png")

#undef VELTANE_APP_PICTURE
