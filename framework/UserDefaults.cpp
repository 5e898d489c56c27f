#include "framework/UserDefaults.h"

#include "framework/DateTime.h"
#include "framework/DurableFile_p.h"
#include "framework/Exceptions.h"
#include "framework/RegularFile.h"
#include "framework/System.h"
#include "framework/UserDefaults_p.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <climits>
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
  if (::stat(path.c_str(), &st) != 0) return s;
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

bool MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Far beyond any real preference file; anything larger is not one.
constexpr uint64_t kMaxFileSize = 16 * 1024 * 1024;

// The file a path names once its symbolic links are followed (the path
// itself when it is no link). A link's target need not exist yet.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0) return current;
    target.resize(static_cast<size_t>(n));
    if (target.front() != '/') target = current.substr(0, current.rfind('/') + 1) + target;
    current = target;
  }
  return current;
}

// Writes beside the target, flushes, renames over it: the old file stays
// whole until the new one is complete on disk.
bool WriteFileAtomically(const std::string& linkOrPath, const std::string& content, std::string& error) {
  // A user who made the file a link keeps the link: its target is replaced.
  const std::string path = FinalTarget(linkOrPath);
  auto slash = path.rfind('/');
  std::string folder = path.substr(0, slash);
  if (!MakeFolders(folder)) {
    error = "cannot create folder \"" + folder + "\": " + std::strerror(errno);
    return false;
  }
  return detail::WriteFileDurably(path, content, error);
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

struct UserDefaults::Domain {
  std::string path;
  Ref<PropertyList> values = PropertyList::NewDictionary();
  // Changes not yet on disk, by key; nil stands for a removal.
  std::map<std::string, Ref<PropertyList>, std::less<>> pending;
  FileStamp stamp;
  bool loaded = false;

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
  if (d.stamp.exists) {
    std::string text, error;
    try {
      // A FIFO, a device or a huge file is treated as damaged.
      text = ReadRegularFile(d.path, kMaxFileSize);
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

bool UserDefaults::Remove(std::string_view key, std::string_view domain) {
  return Set(key, nullptr, domain);
}

bool UserDefaults::Synchronize(std::string_view domain) {
  Domain* d = Open(domain);
  if (!d) return false;
  if (d->pending.empty()) return true;
  std::string error;
  if (!WriteFileAtomically(d->path, d->values->ToXml(), error)) {
    System::DebugLog("UserDefaults: cannot write \"" + d->path + "\": " + error);
    return false;
  }
  d->pending.clear();
  d->stamp = StampOf(d->path);
  return true;
}

}  // namespace fw
