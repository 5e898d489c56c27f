/*
 * Keeps one file reference as several locators side by side and resolves it on demand. Create
 * fills an object from stored XML, an old one-locator text or a live file. GetFile answers from
 * LastFile or else tries the locators, and hands what it finds to UpdateFromFile, which rewrites
 * them, so a successful search also renews stale ones. The name, icon, kind and existence queries
 * and GetXML all begin with GetFile, so even a query can change the object.
 */
#include "core/SmartFolderItemTVX.h"

#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "core/XMLData.h"
#include "core/XMLExtension.h"
#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/System.h"
#include "framework/files/Xml.h"

#include <utility>

namespace {

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

fw::Ref<SmartFolderItemTVX> SmartFolderItemTVX::Create(std::string_view text) {
  if (text.empty()) return nullptr;
  auto item = fw::New<SmartFolderItemTVX>();
  fw::Ref<XMLData> stored = XMLData::CreateFromString(text, false);
  if (stored->Exists()) {
    item->LocateRelativeData = stored->GetURLDecodedString("rel_data", "", true);
    item->LocateURLPath = stored->GetURLDecodedString("url_path", "", false);
    item->LocateShellPath = stored->GetURLDecodedString("shell_path", "", false);
    item->LocatePath = stored->GetURLDecodedString("path", "", false);
    item->BackupFileName = stored->GetURLDecodedString("backup_file_name", "", false);
    item->LocateMacBookmarkData = stored->GetURLDecodedString("mac_bookmark_data", "", true);
    item->UpdateFromFile(item->GetFile());
    return item;
  }
  // A text from before the stored form: itself one locator of some kind.
  std::string legacy(text);
  // The notation of the old text is unknown, so it goes into all four fields and GetFile finds out
  // by trying which reading leads to an item.
  item->LocateRelativeData = legacy;
  item->LocateURLPath = legacy;
  item->LocateShellPath = legacy;
  item->LocatePath = legacy;
  fw::Ref<fw::FolderItem> found = item->GetFile();
  // The raw text must not stay behind in notations it was never written in. When the item exists,
  // UpdateFromFile below fills each field with its proper form.
  item->LocateRelativeData.clear();
  item->LocateURLPath.clear();
  item->LocateShellPath.clear();
  item->LocatePath.clear();
  item->LocateMacBookmarkData.clear();
  item->UpdateFromFile(found);
  return item;
}

fw::Ref<SmartFolderItemTVX> SmartFolderItemTVX::Create(const fw::Ref<fw::FolderItem>& file) {
  if (!file) return nullptr;
  auto item = fw::New<SmartFolderItemTVX>();
  // This platform has no security-scoped bookmarks: the bookmark data stays
  // empty and the other locators do the work.
  item->UpdateFromFile(file);
  return item;
}

SmartFolderItemTVX::~SmartFolderItemTVX() { StopAccessing(); }

std::string SmartFolderItemTVX::GetXML() {
  // GetFile returns early while LastFile exists and then leaves the locators alone, so they are
  // refreshed explicitly before writing. When it returns nil, nothing is touched and the old
  // locators are written back.
  UpdateFromFile(GetFile());
  auto doc = fw::New<fw::XmlDocument>();
  fw::Ref<fw::XmlNode> root = doc->AppendChild(doc->CreateElement("root"));
  // These names are the ones Create reads back; a name changed on one side only would lose that
  // locator in the next run.
  const std::pair<const char*, const std::string*> fields[] = {
      {"rel_data", &LocateRelativeData},     {"url_path", &LocateURLPath},
      {"shell_path", &LocateShellPath},      {"path", &LocatePath},
      {"backup_file_name", &BackupFileName}, {"mac_bookmark_data", &LocateMacBookmarkData},
  };
  for (const auto& [name, value] : fields) XMLExtension::SetString(root, name, *value, true);
  return doc->ToString();
}

fw::Ref<fw::FolderItem> SmartFolderItemTVX::GetFile() {
  if (LastFile && LastFile->Exists()) return LastFile;
  // Bookmark data (made on other systems) cannot be resolved here; it is
  // kept and written back, and the other locators are tried.

  auto exists = [](const fw::Ref<fw::FolderItem>& f) { return f && f->Exists(); };
  auto debug = [](const char* line) {
    if (GlobalMethods::DebuggingEnabledTVX()) fw::System::DebugLog(line);
  };
  fw::Ref<fw::FolderItem> candidate;

  if (!LocateRelativeData.empty()) {
    debug("Restoring file from relative data");
    fw::Ref<fw::FolderItem> exe = fw::Application::ExecutableFile();
    // UpdateFromFile made this data relative to the executable, so the same base has to be given
    // to read it.
    candidate = fw::FolderItem::FromSaveInfo(LocateRelativeData, exe.get());
  }
  const std::pair<const std::string*, fw::FolderItem::PathModes> paths[] = {
      {&LocateURLPath, fw::FolderItem::PathModes::URL},
      {&LocateShellPath, fw::FolderItem::PathModes::Shell},
      {&LocatePath, fw::FolderItem::PathModes::Native},
  };
  static const char* const kLines[] = {"Restoring file from URL path", "Restoring file from shell path",
                                       "Restoring file from native path"};
  // The test at the top lets an item found through the relative data end the search at once. The
  // index also picks the debug line, so paths and kLines must keep the same order.
  for (std::size_t i = 0; i < 3; ++i) {
    if (exists(candidate)) break;
    const std::string& text = *paths[i].first;
    // Old save-info put into every field by Create may hold binary data, and a path cannot contain
    // a NUL.
    if (text.empty() || HasNul(text)) continue;
    debug(kLines[i]);
    try {
      candidate = fw::New<fw::FolderItem>(text, paths[i].second);
    } catch (const fw::UnsupportedFormatException&) {
    }
  }
  // The candidate may be nil, or an item that does not exist when no locator led to a real one.
  // That is why callers check Exists and not just for nil.
  UpdateFromFile(candidate);
  return candidate;
}

void SmartFolderItemTVX::UpdateFromFile(const fw::Ref<fw::FolderItem>& file) {
  if (!file) return;
  // A missing item is accepted only as the first one, so its name and paths are at least on
  // record. Later on, a file that is out of reach for a while cannot overwrite the locators that
  // may find it again.
  if (!file->Exists() && LastFile) return;
  // Access belongs to the item in LastFile, so it ends before the switch and begins after it.
  StopAccessing();
  LastFile = file;
  StartAccessing();
  fw::Ref<fw::FolderItem> exe = fw::Application::ExecutableFile();
  // LocateMacBookmarkData is left out of this rewrite on purpose of keeping it: data read from a
  // stored text survives until GetXML writes it again.
  LocateRelativeData = file->SaveInfo(exe.get(), fw::FolderItem::SaveInfoModes::Relative);
  LocateShellPath = file->ShellPath();
  LocateURLPath = file->URLPath();
  LocatePath = FolderItemExtension::PathTVX(file, false);
  BackupFileName = file->Name();
}

std::string SmartFolderItemTVX::GetFileDisplayName() {
  fw::Ref<fw::FolderItem> file = GetFile();
  if (file) return file->DisplayName();
  // Reached only when GetFile gives nil; an item that is missing on disk still answers with its
  // own name above.
  return BackupFileName.empty() ? "unknown" : BackupFileName;
}

fw::Ref<fw::Picture> SmartFolderItemTVX::GetFileIcon(int64_t size, const fw::Ref<fw::Picture>& defaultIcon) {
  fw::Ref<fw::FolderItem> file = GetFile();
  // Stricter than the name: a missing item gets defaultIcon too, as does one for which no icon is
  // found. The result is nil when defaultIcon is.
  if (!file || !file->Exists()) return defaultIcon;
  fw::Ref<fw::Picture> icon = FolderItemExtension::IconTVX(file, size);
  return icon ? icon : defaultIcon;
}

fw::Ref<SmartFolderItemTVX> SmartFolderItemTVX::DuplicateMe() const {
  // Copies the fields as they stand, without a search, so stale locators stay stale in the copy.
  // Both objects then refer to the same LastFile item. AccessingBookmark keeps its false, since
  // access held by the original is not the copy's to end.
  auto copy = fw::New<SmartFolderItemTVX>();
  copy->LocateRelativeData = LocateRelativeData;
  copy->LocateMacBookmarkData = LocateMacBookmarkData;
  copy->LocateShellPath = LocateShellPath;
  copy->LocateURLPath = LocateURLPath;
  copy->LocatePath = LocatePath;
  copy->LastFile = LastFile;
  copy->BackupFileName = BackupFileName;
  return copy;
}

bool SmartFolderItemTVX::GetFileExists() {
  fw::Ref<fw::FolderItem> file = GetFile();
  return file && file->Exists();
}

std::string SmartFolderItemTVX::GetFileKind() {
  fw::Ref<fw::FolderItem> file = GetFile();
  return file ? file->Kind() : "unknown";
}

// Access to an item is granted per bookmark on systems that sandbox
// applications; nothing is ever held here, so there is nothing to begin.
void SmartFolderItemTVX::StartAccessing() {}

void SmartFolderItemTVX::StopAccessing() {
  // UpdateFromFile and the destructor call this without asking whether access was begun; the flag
  // makes the extra calls do nothing.
  if (!AccessingBookmark) return;
  AccessingBookmark = false;
}
