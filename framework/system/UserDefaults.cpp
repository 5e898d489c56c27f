#include "framework/system/UserDefaults.h"

#include "framework/base/DateTime.h"
#include "framework/files/DurableFile_p.h"
#include "framework/base/Exceptions.h"
#include "framework/files/RegularFile.h"
#include "framework/files/SafeFiles.h"
#include "framework/base/System.h"
#include "framework/system/UserDefaults_p.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace fw {

namespace {

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  FileStamp s;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

std::string ConfigHome() {
  const passwd* pw = ::getpwuid(::getuid());
  std::string home = detail::ConfigHomeFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                            pw ? pw->pw_dir : nullptr, std::getenv("XDG_RUNTIME_DIR"));
  static bool told = false;
  if (home.empty() && !told) {
    told = true;
    System::DebugLog(
        "UserDefaults: there is no home folder and no XDG_RUNTIME_DIR; settings are neither read nor kept.");
  }
  return home;
}

std::vector<std::string>& SetAside() {
  static std::vector<std::string> files;
  return files;
}

// Far beyond any real preference file; anything larger is not one.
constexpr uint64_t kMaxFileSize = 16 * 1024 * 1024;

std::vector<std::string>& RefusedFolders() {
  static std::vector<std::string> folders;
  return folders;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The folder of the settings is the user's alone, as the program's other
// state folders are: one left open to others (by hand, or a umask) is
// closed when it is the user's; another's, or a link, is refused.
bool IsFolderAcceptable(const std::string& folder) {
  return SafeFiles::MakePrivateFolder(folder, SafeFiles::OthersMayWrite::Close);
}

bool IsOpenToOthers(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool IsUsersOwn(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// A folder (or a link) there that may not be used. Anything else in the way
// is no folder at all, and the write fails for that.
bool IsRefusedFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && !IsFolderAcceptable(folder));
}

void NoteRefusedFolder(const std::string& folder) {
  for (const std::string& known : RefusedFolders()) {
    if (known == folder) return;
  }
  RefusedFolders().push_back(folder);
  System::DebugLog("UserDefaults: \"" + folder +
                   "\" is not the user's alone (another owns it, others may write to it, or it is a link); "
                   "the settings are kept in memory only.");
}

// Keeps a file we could not read for the user (or a bug report) to look at,
// under a name that tells when it was set aside.
void MoveAside(const std::string& path, const std::string& reason) {
  std::time_t now = static_cast<std::time_t>(DateTime::Now(TimeZone::GMT()).WholeSecondsFrom1970());
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string target = path + ".damaged-" + stamp;
  for (int i = 1; StampOf(target).exists; ++i) {
    target = path + ".damaged-" + stamp + "-" + std::to_string(i);
  }
  if (::rename(path.c_str(), target.c_str()) == 0) {
    SetAside().push_back(target);
    System::DebugLog("UserDefaults: \"" + path + "\" could not be read (" + reason +
                     "); moved aside to \"" + target + "\", starting from the defaults.");
  } else {
    System::DebugLog("UserDefaults: \"" + path + "\" could not be read (" + reason +
                     ") nor moved aside (" + std::strerror(errno) +
                     "); starting from the defaults.");
  }
}

}  // namespace

namespace detail {

std::string ConfigHomeFrom(const char* xdgConfigHome, const char* home, const char* passwdHome,
                           const char* runtimeDir) {
  const auto absolute = [](const char* path) { return path && path[0] == '/'; };
  if (absolute(xdgConfigHome)) return xdgConfigHome;
  if (absolute(home)) return std::string(home) + "/.config";
  if (absolute(passwdHome)) return std::string(passwdHome) + "/.config";
  // Never a shared folder such as /tmp, where anyone may have made the
  // folder first: the session's own runtime folder is the user's alone.
  if (absolute(runtimeDir)) return std::string(runtimeDir) + "/config";
  return {};
}

}  // namespace detail

std::vector<std::string> UserDefaults::TakeSetAside() { return std::exchange(SetAside(), {}); }

std::vector<std::string> UserDefaults::TakeRefusedFolders() { return std::exchange(RefusedFolders(), {}); }

struct UserDefaults::Domain {
  std::string path;
  Ref<PropertyList> values = PropertyList::NewDictionary();
  // Changes not yet on disk, by key; nil stands for a removal.
  std::map<std::string, Ref<PropertyList>, std::less<>> pending;
  FileStamp stamp;
  bool loaded = false;
  // The folder is not the user's alone: nothing is read from it or written.
  bool refused = false;
  // Leftovers of killed saves were looked for.
  bool swept = false;
  std::optional<WriteFailure> failure;

  void ApplyPending() {
    for (const auto& [key, value] : pending) {
      if (value)
        values->Set(key, value);
      else
        values->Remove(key);
    }
  }
};

UserDefaults::UserDefaults(std::string applicationIdentifier)
    : identifier_(std::move(applicationIdentifier)) {}

UserDefaults::~UserDefaults() = default;

std::string UserDefaults::Folder() const {
  const std::string home = ConfigHome();
  return home.empty() ? std::string() : home + "/" + identifier_;
}

std::string UserDefaults::FileFor(std::string_view domain) const {
  if (domain.empty() || domain.front() == '.' || Folder().empty() ||
      domain.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return {};
  }
  return Folder() + "/" + std::string(domain) + ".plist";
}

void UserDefaults::Load(Domain& d) {
  d.loaded = true;
  d.values = PropertyList::NewDictionary();
  d.stamp = StampOf(d.path);
  const std::string folder = FolderOf(d.path);
  // Seen before the folder is closed: what stands in a folder others could
  // write may be theirs, and is read only when it is the user's.
  const bool wasOpenToOthers = IsOpenToOthers(folder);
  d.refused = IsRefusedFolder(folder);
  if (d.refused) {
    NoteRefusedFolder(folder);
  } else if (!d.swept) {
    // What saves of an earlier run left when they were killed before their
    // rename: each as large as the store, and nothing else removes them.
    d.swept = true;
    (void)detail::RemoveStaleTemporaries(d.path);
  }
  if (!d.refused && d.stamp.exists) {
    std::string text, error;
    try {
      // A FIFO, a device, a link or a huge file is treated as damaged: a
      // link is never followed, whoever planted it.
      text = ReadRegularFile(d.path, kMaxFileSize, false, FileLinks::Refuse);
      if (wasOpenToOthers && !IsUsersOwn(d.path)) error = "the file belongs to another user";
    } catch (const IOException& e) {
      error = e.Message;
    }
    if (!error.empty()) {
      MoveAside(d.path, error);
    } else {
      try {
        auto root = PropertyList::FromXml(text);
        if (root->GetKind() != PropertyList::Kind::Dictionary) {
          throw UnsupportedFormatException("the property list holds no dictionary");
        }
        d.values = root;
      } catch (const RuntimeException& e) {
        MoveAside(d.path, e.Message);
      }
    }
    d.stamp = StampOf(d.path);
  }
  d.ApplyPending();
}

UserDefaults::Domain* UserDefaults::Open(std::string_view domain) {
  std::string path = FileFor(domain);
  if (path.empty()) return nullptr;
  auto it = domains_.find(domain);
  if (it == domains_.end()) {
    auto d = std::make_unique<Domain>();
    d->path = path;
    it = domains_.emplace(std::string(domain), std::move(d)).first;
  }
  Domain& d = *it->second;
  // Another store object (or another run) may have written the file since.
  if (!d.loaded || d.path != path || !(StampOf(path) == d.stamp)) {
    d.path = path;
    Load(d);
  }
  return &d;
}

Ref<PropertyList> UserDefaults::Copy(std::string_view key, std::string_view domain) {
  Domain* d = Open(domain);
  if (!d) return nullptr;
  return d->values->Lookup(key);
}

bool UserDefaults::Set(std::string_view key, Ref<PropertyList> value, std::string_view domain) {
  Domain* d = Open(domain);
  if (!d) return false;
  if (value)
    d->values->Set(key, value);
  else
    d->values->Remove(key);
  d->pending.insert_or_assign(std::string(key), std::move(value));
  return true;
}

std::optional<UserDefaults::WriteFailure> UserDefaults::LastWriteFailure(std::string_view domain) const {
  const auto it = domains_.find(domain);
  if (it == domains_.end()) return std::nullopt;
  return it->second->failure;
}

bool UserDefaults::Remove(std::string_view key, std::string_view domain) {
  return Set(key, nullptr, domain);
}

bool UserDefaults::Synchronize(std::string_view domain) {
  Domain* d = Open(domain);
  if (!d) return false;
  if (d->pending.empty()) return true;
  const std::string folder = FolderOf(d->path);
  std::optional<WriteFailure> failure;
  if (!d->refused && !IsFolderAcceptable(folder)) {
    const int err = errno;
    if (IsRefusedFolder(folder)) {
      d->refused = true;
      NoteRefusedFolder(folder);
    } else {
      failure = WriteFailure{err, "cannot create folder \"" + folder + "\": " + std::strerror(err), false};
    }
  }
  if (d->refused) {
    failure = WriteFailure{0, "the folder \"" + folder + "\" is not the user's alone", true};
  } else if (std::string error; !failure && !detail::WriteFileDurably(d->path, d->values->ToXml(), error)) {
    failure = WriteFailure{errno, error, false};
  }
  if (failure) {
    System::DebugLog("UserDefaults: cannot write \"" + d->path + "\": " + failure->reason);
    d->failure = std::move(failure);
    return false;
  }
  d->failure.reset();
  d->pending.clear();
  d->stamp = StampOf(d->path);
  return true;
}

}  // namespace fw
