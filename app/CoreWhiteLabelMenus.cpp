/*
 * Supplies the product's share of the Help menu and one extra menu at the end of the menu bar.
 * Help items are reached through the by-name accessors, so one that was taken off the bar is
 * skipped. The version history page goes to a service hook when one is set; otherwise it opens in
 * a private window class, which is found again by scanning the open windows for that type. The
 * extra menu is made in one pass: desktop entries are filtered, wrapped as items, given icons and
 * sorted, and only then attached, so an empty result leaves the bar untouched.
 */
#include "app/CoreWhiteLabelMenus.h"

#include "app/BusinessAppMenuItemTVX.h"
#include "app/MenuBarMain.h"
#include "app/MenuItems.h"

#include "core/CoreWhiteLabel.h"
#include "core/FolderItemExtension.h"
#include "core/ServiceHooks.h"
#include "ui/CoreBasicUI.h"
#include "ui/ExtensionMenu.h"
#include "ui/PictureTVX.h"

#include "framework/system/Application.h"
#include "framework/system/DesktopEntries.h"
#include "framework/files/FolderItem.h"
#include "framework/graphics/Graphics.h"
#include "framework/controls/HTMLViewer.h"
#include "framework/controls/MenuItem.h"
#include "framework/graphics/Picture.h"
#include "framework/files/RegularFile.h"
#include "framework/base/Text.h"
#include "framework/controls/Window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace CoreWhiteLabel {

namespace {

// Where the version-history window is not part of the build, the page still
// shows: in a plain viewer window of the framework's, also kept to one.
class VersionHistoryFallbackWindow final : public fw::Window {
 public:
  void Build(const std::string& fileURL) {
    // ShowReleaseNotes holds the window only in a local reference, so the window must be kept by
    // other means once that function returns.
    SetKeptWhileShown(true);
    SetTitle("Version History");
    SetSize(640, 480);
    viewer_ = fw::New<fw::HTMLViewer>();
    viewer_->SetBounds(0, 0, 640, 480);
    viewer_->LockRight = true;
    viewer_->LockBottom = true;
    AddControl(viewer_);
    viewer_->LoadURL(fileURL);
  }

 private:
  fw::Ref<fw::HTMLViewer> viewer_;
};

// Resolves links and relative parts so that two spellings of one file compare equal. The
// error_code form does not throw for a path that cannot be resolved; the path then comes back as
// given and is compared as plain text.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical.string();
}

// Far beyond any menu icon.
constexpr uint64_t kMaxIconBytes = 8 * 1024 * 1024;

// Gives a picture of exactly size x size, or nil when the path is empty, the file cannot be read
// within the limit, or its bytes do not decode. A bad icon therefore costs an entry its icon,
// never its place in the menu.
fw::Ref<fw::Picture> ReadPicture(const std::string& path, int size) {
  if (path.empty()) return nullptr;
  // The entry names the icon: never a FIFO that would hold the start, nor a
  // device or a huge file read whole.
  std::string bytes;
  try {
    bytes = fw::ReadRegularFile(path, kMaxIconBytes);
  } catch (const fw::IOException&) {
    return nullptr;
  }
  fw::Ref<fw::Picture> picture;
  try {
    picture = fw::Picture::FromData(bytes);
  } catch (const fw::RuntimeException&) {
    return nullptr;
  }
  if (!picture) return nullptr;
  if (picture->Width() == size && picture->Height() == size) return picture;
  auto scaled = fw::New<fw::Picture>(size, size, 32);
  // The whole source is drawn into the square, so proportions are not kept: a 64 x 32 picture
  // asked for at 16 becomes 16 x 16.
  scaled->Graphics()->DrawPicture(picture, 0, 0, size, size, 0, 0, picture->Width(), picture->Height());
  return scaled;
}

// The entry's icon at 16 points: its 16 and 32 pixel pictures.
fw::Ref<PictureTVX> EntryIcon(const fw::DesktopEntry& entry) {
  auto pic = ReadPicture(entry.IconFile(16), 16);
  auto pic2x = ReadPicture(entry.IconFile(32), 32);
  // Both sizes are needed for the pair; with either missing the item goes without an icon.
  if (!pic || !pic2x) return nullptr;
  return fw::New<PictureTVX>(pic, pic2x);
}

}  // namespace

void EnableMenus_AppHelp() {
  // The casts give the list one element type, without which the braced list would not compile.
  for (const auto& item : {fw::Ref<fw::MenuItem>(HelpCheckforUpdates()), fw::Ref<fw::MenuItem>(HelpAbout()),
                           HelpHelp(), HelpReleaseNotes(), HelpReportaBug()}) {
    if (item) item->SetEnabled(true);
  }
}

void ShowReleaseNotes() {
  const fw::Ref<fw::FolderItem> file = FolderItemExtension::GetLocalSupportFileTVX(false, "versionhistory.html");
  if (!file || !file->Exists()) {
    CoreBasicUI::MsgBoxTVX(std::string("Failed to locate the version history for this product.\n\n") +
                               "Please redownload and install this application. If the problem persists, "
                               "please contact " +
                               kCompanyName + ".");
    return;
  }
  const std::string url = file->URLPath();
  if (ServiceHooks::ShowVersionHistory) {
    ServiceHooks::ShowVersionHistory(url);
    return;
  }
  const int count = fw::Window::WindowCount();
  for (int i = 0; i < count; ++i) {
    auto window = fw::Window::WindowAt(i);
    // A closed window is passed over and a new one built. A reused window is only shown again; its
    // page is not reloaded.
    if (window && !window->IsClosed() && window.As<VersionHistoryFallbackWindow>()) {
      window->Show();
      return;
    }
  }
  auto window = fw::New<VersionHistoryFallbackWindow>();
  window->Build(url);
  window->Show();
}

void StartupExtras() { CreateBusinessMenu(); }

// Call once per menu bar: each call that finds an application appends another menu.
void CreateBusinessMenu() {
  std::string own;
  // If the executable is unknown, own stays empty and the comparison with this program is skipped
  // below.
  if (auto exe = fw::Application::ExecutableFile()) own = Canonical(exe->NativePath());
  std::vector<fw::Ref<BusinessAppMenuItemTVX>> items;
  std::vector<std::string> taken;
  for (fw::DesktopEntry& entry : fw::DesktopApplications(kMakerIdPrefix)) {
    // Ids are recorded only for entries that pass the later tests, so a hidden entry, or one
    // without a program, does not block a usable one with the same id.
    if (std::any_of(taken.begin(), taken.end(), [&](const std::string& id) { return fw::Equals(id, entry.Id); }))
      continue;
    if (entry.Hidden) continue;
    // An entry whose program is gone, and this very program (another copy
    // elsewhere is listed: only the location decides).
    const std::string program = entry.ProgramPath();
    if (program.empty() || (!own.empty() && Canonical(program) == own)) continue;
    // The id is copied before the entry is moved into the item; from then on the entry is read
    // through item->Entry().
    taken.push_back(entry.Id);
    auto item = fw::New<BusinessAppMenuItemTVX>(std::move(entry));
    if (auto icon = EntryIcon(item->Entry())) ExtensionMenu::IconTVX(item, icon);
    items.push_back(item);
  }
  if (items.empty()) return;
  // Entries whose names compare equal keep the order in which they were found.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return fw::Compare(a->Entry().Name, b->Entry().Name) < 0;
  });
  auto menu = fw::New<fw::MenuItem>();
  menu->SetName("BusinessMenu");
  menu->SetValue(kMakerName);
  menu->SetEnabled(true);
  for (const auto& item : items) menu->AddMenu(item);
  auto bar = MenuBarMain::Instance();
  bar->Insert(bar->Count(), menu);
}

}  // namespace CoreWhiteLabel
