/*
 * Turns HTML text into a page on disk that the inherited viewer can load. Loading runs in a fixed
 * order: obtain a folder, allocate a file item in it, write the text, check that the file exists,
 * then load it. A page that gets as far as loading is remembered in xLoadTempPages, and the
 * destructor works through that list to delete the files. The directory itself is held by a static
 * object until program exit.
 */
#include "ui/HTMLViewerTVX.h"

#include "core/FolderItemExtension.h"
#include "framework/base/Exceptions.h"
#include "framework/base/System.h"

#include "ui/CoreBasicUI.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const char* const kNoItem =
    "Could not load temporary HTML page because a temporary item could not be allocated on the startup disk.\n\n"
    "Please ensure you have permission to write to this disk.";
const char* const kNotFound =
    "Failed to find temporary HTML page after it was written to the disk.\n\n"
    "The temporary file may have been deleted before it could be read, or you may have not had permission to "
    "create this file in the computer's temporary folder.";

void Tell(const std::string& message) { CoreBasicUI::MsgBoxTVX(message); }

// The private folder, removed at exit when the viewers have emptied it.
struct Folder {
  std::string path;
  ~Folder() {
    if (path.empty()) return;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove(path, ec);  // only when empty
  }
};

}  // namespace

fw::Ref<fw::FolderItem> HTMLViewerTVX::PrivateFolder() {
  static Folder folder;
  // An empty path means no folder has been made yet, so a failed attempt is tried again on the
  // next call.
  if (folder.path.empty()) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "veltane-pages-XXXXXX").string();
    if (ec) return nullptr;
    // mkdtemp makes a new folder of mode 0700 that did not exist before, so
    // nobody else can place or read files in it.
    if (char* made = mkdtemp(pattern.data())) folder.path = made;
    if (folder.path.empty()) return nullptr;
  }
  try {
    return fw::New<fw::FolderItem>(folder.path);
  } catch (const fw::RuntimeException&) {
    return nullptr;
  }
}

void HTMLViewerTVX::LoadTemporaryPageTVX(const std::string& html) {
  fw::Ref<fw::FolderItem> folder = FolderProvider ? FolderProvider() : PrivateFolder();
  // A nil folder also gives a nil page, so both failures end in the same message.
  fw::Ref<fw::FolderItem> page =
      folder ? FolderItemExtension::GetTempFolderItemTVX(false, "", folder) : fw::Ref<fw::FolderItem>();
  if (!page) {
    Tell(kNoItem);
    return;
  }
  if (!FolderItemExtension::SaveInfoToFileTVX(page, std::string_view(html), true)) return;
  if (!page->Exists()) {
    Tell(kNotFound);
    return;
  }
  try {
    LoadPage(page);
  } catch (const fw::HTMLViewerException& e) {
    Tell("HTMLViewer.LoadPage() is unavailable.\n\nAn OLE Exception has occured.\nCode: " +
         std::to_string(e.ErrorNumber));
  }
  // Reached after a failed load too, so the destructor deletes that file as well.
  xLoadTempPages.push_back(page);
}

HTMLViewerTVX::~HTMLViewerTVX() {
  for (auto it = xLoadTempPages.rbegin(); it != xLoadTempPages.rend(); ++it) {
    const fw::Ref<fw::FolderItem>& page = *it;
    if (!page || !page->Exists()) continue;
    try {
      page->Remove();
    } catch (const fw::IOException&) {
      // Always written: a page left behind is the user's to clean up.
      fw::System::DebugLog("Failed to delete temporary HTML file at: " + FolderItemExtension::PathTVX(page, false));
    }
  }
  xLoadTempPages.clear();
}
