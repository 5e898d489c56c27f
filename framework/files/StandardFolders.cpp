#include "framework/files/StandardFolders.h"

#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"
#include "framework/files/SafeFiles.h"
#include "framework/base/System.h"

#include <QStandardPaths>
#include <QString>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fw::SpecialFolder {

namespace {

Ref<FolderItem> FromPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return nullptr;
  try {
    return New<FolderItem>(path);
  } catch (const UnsupportedFormatException&) {
    return nullptr;
  }
}

std::string HomePath() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return {};
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgPath(const char* variable, const char* fallbackBelowHome) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  std::string home = HomePath();
  return home.empty() ? std::string() : home + "/" + fallbackBelowHome;
}

Ref<FolderItem> Standard(QStandardPaths::StandardLocation location) {
  return FromPath(detail::ToStdString(QStandardPaths::writableLocation(location)));
}

}  // namespace

Ref<FolderItem> ApplicationData() { return FromPath(XdgPath("XDG_DATA_HOME", ".local/share")); }

Ref<FolderItem> Preferences() { return FromPath(XdgPath("XDG_CONFIG_HOME", ".config")); }

Ref<FolderItem> State() { return FromPath(XdgPath("XDG_STATE_HOME", ".local/state")); }

Ref<FolderItem> Temporary() {
  // Not /tmp itself: there anyone could plant a file or a link under a name
  // we are about to use. A folder that only this user can enter rules that out.
  std::string cache = XdgPath("XDG_CACHE_HOME", ".cache");
  if (cache.empty()) return nullptr;
  std::string path = cache + "/tmp";
  // One that others may only read is closed to them; one that someone else
  // owns or others may write to is not used (and said so once).
  if (!SafeFiles::MakePrivateFolder(path)) {
    static bool told = false;
    if (!told)
      System::DebugLog("The private temporary folder (tmp in the cache folder) is not this user's alone "
                       "(another owns it, others may write to it, or it is a link): it is not used.");
    told = true;
    return nullptr;
  }
  return FromPath(path);
}

Ref<FolderItem> Desktop() { return Standard(QStandardPaths::DesktopLocation); }

Ref<FolderItem> Documents() { return Standard(QStandardPaths::DocumentsLocation); }

Ref<FolderItem> Downloads() { return Standard(QStandardPaths::DownloadLocation); }

Ref<FolderItem> UserHome() { return FromPath(HomePath()); }

Ref<FolderItem> Home() {
  Ref<FolderItem> home = UserHome();
  return home ? home->Parent() : nullptr;
}

}  // namespace fw::SpecialFolder
