#include "core/SmartFolderItemTVX.h"

#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "core/UniversalExtension.h"
#include "framework/Exceptions.h"
#include "framework/System.h"
#include "framework/Xml.h"

#include <utility>

namespace {

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The value of the first child element of that name: its first child node's
// value, percent-decoded; "" when there is none.
std::string StoredValue(const fw::Ref<fw::XmlNode>& root, std::string_view name, bool raw) {
  for (int64_t i = 0; i < root->ChildCount(); ++i) {
    fw::Ref<fw::XmlNode> child = root->Child(i);
    if (!child->IsElement() || child->Name() != name) continue;
    if (child->ChildCount() == 0) return {};
    std::string decoded = PercentDecode(child->FirstChild()->Value());
    return raw ? decoded : UniversalExtension::EnsureUTF8EncodingTVX(decoded);
  }
  return {};
}

fw::Ref<fw::XmlNode> ParseRoot(std::string_view text) {
  fw::XmlDocument doc;
  try {
    doc.LoadXml(text);
  } catch (const fw::XmlException& e) {
    fw::System::DebugLog("The string could not be parsed as XML. " + e.Message +
                         " Error Code: " + std::to_string(e.ErrorNumber));
    return nullptr;
  }
  return doc.DocumentElement();
}

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

fw::Ref<SmartFolderItemTVX> SmartFolderItemTVX::Create(std::string_view text) {
  if (text.empty()) return nullptr;
  auto item = fw::New<SmartFolderItemTVX>();
  if (fw::Ref<fw::XmlNode> root = ParseRoot(text)) {
    item->LocateRelativeData = StoredValue(root, "rel_data", true);
    item->LocateURLPath = StoredValue(root, "url_path", false);
    item->LocateShellPath = StoredValue(root, "shell_path", false);
    item->LocatePath = StoredValue(root, "path", false);
    item->BackupFileName = StoredValue(root, "backup_file_name", false);
    item->LocateMacBookmarkData = StoredValue(root, "mac_bookmark_data", true);
    item->UpdateFromFile(item->GetFile());
    return item;
  }
  // A text from before the stored form: itself one locator of some kind.
  std::string legacy(text);
  item->LocateRelativeData = legacy;
  item->LocateURLPath = legacy;
  item->LocateShellPath = legacy;
  item->LocatePath = legacy;
  fw::Ref<fw::FolderItem> found = item->GetFile();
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
  UpdateFromFile(GetFile());
  fw::XmlDocument doc;
  fw::Ref<fw::XmlNode> root = doc.AppendChild(doc.CreateElement("root"));
  const std::pair<const char*, const std::string*> fields[] = {
      {"rel_data", &LocateRelativeData},     {"url_path", &LocateURLPath},
      {"shell_path", &LocateShellPath},      {"path", &LocatePath},
      {"backup_file_name", &BackupFileName}, {"mac_bookmark_data", &LocateMacBookmarkData},
  };
  for (const auto& [name, value] : fields) {
    fw::Ref<fw::XmlNode> element = root->AppendChild(doc.CreateElement(name));
    if (!value->empty()) element->AppendChild(doc.CreateTextNode(PercentEncode(*value)));
  }
  return doc.ToString();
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
    fw::Ref<fw::FolderItem> exe = FolderItemExtension::ExecutableFile();
    candidate = fw::FolderItem::FromSaveInfo(LocateRelativeData, exe.get());
  }
  const std::pair<const std::string*, fw::FolderItem::PathModes> paths[] = {
      {&LocateURLPath, fw::FolderItem::PathModes::URL},
      {&LocateShellPath, fw::FolderItem::PathModes::Shell},
      {&LocatePath, fw::FolderItem::PathModes::Native},
  };
  static const char* const kLines[] = {"Restoring file from URL path", "Restoring file from shell path",
                                       "Restoring file from native path"};
  for (std::size_t i = 0; i < 3; ++i) {
    if (exists(candidate)) break;
    const std::string& text = *paths[i].first;
    if (text.empty() || HasNul(text)) continue;
    debug(kLines[i]);
    try {
      candidate = fw::New<fw::FolderItem>(text, paths[i].second);
    } catch (const fw::UnsupportedFormatException&) {
    }
  }
  UpdateFromFile(candidate);
  return candidate;
}

void SmartFolderItemTVX::UpdateFromFile(const fw::Ref<fw::FolderItem>& file) {
  if (!file) return;
  if (!file->Exists() && LastFile) return;
  StopAccessing();
  LastFile = file;
  StartAccessing();
  fw::Ref<fw::FolderItem> exe = FolderItemExtension::ExecutableFile();
  LocateRelativeData = file->SaveInfo(exe.get(), fw::FolderItem::SaveInfoModes::Relative);
  LocateShellPath = file->ShellPath();
  LocateURLPath = file->URLPath();
  LocatePath = FolderItemExtension::PathTVX(file, false);
  BackupFileName = file->Name();
}

std::string SmartFolderItemTVX::GetFileDisplayName() {
  fw::Ref<fw::FolderItem> file = GetFile();
  if (file) return file->DisplayName();
  return BackupFileName.empty() ? "unknown" : BackupFileName;
}

fw::Ref<fw::Picture> SmartFolderItemTVX::GetFileIcon(int64_t size, const fw::Ref<fw::Picture>& defaultIcon) {
  fw::Ref<fw::FolderItem> file = GetFile();
  if (!file || !file->Exists()) return defaultIcon;
  fw::Ref<fw::Picture> icon = FolderItemExtension::IconTVX(file, size);
  return icon ? icon : defaultIcon;
}

fw::Ref<SmartFolderItemTVX> SmartFolderItemTVX::DuplicateMe() const {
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
  if (!AccessingBookmark) return;
  AccessingBookmark = false;
}
