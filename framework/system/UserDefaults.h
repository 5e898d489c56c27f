#pragma once
// The user's defaults: a persistent store of property-list values by key, one
// domain per application plus one domain shared by all of them. Each domain
// is one XML property-list file, "<domain>.plist", in the folder named after
// the application's identifier inside the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).
//
// A set or remove is seen at once by reads through the same object; it
// reaches the disk (and other objects) with Synchronize, which merges the
// changes into what is on disk and writes the file beside its final name,
// flushes it and renames it over the old one, so a crash never leaves half a
// file. A file that cannot be read or parsed, or a link at its name (never
// followed), is moved aside under a name with a time stamp, logged, and the
// domain starts empty: the program still runs. The folder is the user's
// alone: one that others may write to is closed when it is the user's;
// another's, or a link, is refused, and its domains then live in memory only
// (nothing is read from it or written to it). Main thread only.

#include "framework/base/PropertyList.h"
#include "framework/base/Ref.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class UserDefaults final {
 public:
  // The domain shared by all applications.
  static constexpr std::string_view kGlobalDomain = "GlobalPreferences";

  // A store whose files live in the folder named applicationIdentifier.
  explicit UserDefaults(std::string applicationIdentifier);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The folder that holds the domain files; empty when there is no
  // configuration folder to put it in (no home folder and no
  // $XDG_RUNTIME_DIR: then nothing is read or kept, and it is logged once).
  [[nodiscard]] std::string Folder() const;
  // The file of a domain, or "" for a domain name that cannot name a file
  // (empty, holding "/" or a NUL, or starting with ".") and when Folder is
  // empty.
  [[nodiscard]] std::string FileFor(std::string_view domain) const;

  // The value of a key, or nil when the domain has none.
  [[nodiscard]] Ref<PropertyList> Copy(std::string_view key, std::string_view domain);
  // Sets a value; nil removes the key. False for a domain that cannot name
  // a file.
  bool Set(std::string_view key, Ref<PropertyList> value, std::string_view domain);
  bool Remove(std::string_view key, std::string_view domain);
  // Brings the domain and its file in line: pending changes are merged into
  // the file's current content and written atomically; without changes, a
  // file changed by someone else is read again. False when the file could
  // not be written (the old file then stays as it was).
  bool Synchronize(std::string_view domain);

  // Why the last Synchronize of the domain wrote nothing: the errno of the
  // step that failed (0 for a refused folder) and the reason in words;
  // nullopt after one that wrote (or had nothing to write). The changes are
  // kept meanwhile and reach the file with the first Synchronize that can
  // write it.
  struct WriteFailure {
    int code = 0;
    std::string reason;
    bool folderRefused = false;
  };
  [[nodiscard]] std::optional<WriteFailure> LastWriteFailure(std::string_view domain) const;

  // The files moved aside as damaged since the last call, each named once,
  // for the program to tell its user where the old settings went.
  [[nodiscard]] static std::vector<std::string> TakeSetAside();
  // The folders refused since the last call (not the user's alone), each
  // named once: their settings are kept in memory only.
  [[nodiscard]] static std::vector<std::string> TakeRefusedFolders();

 private:
  struct Domain;
  Domain* Open(std::string_view domain);
  void Load(Domain& d);

  std::string identifier_;
  std::map<std::string, std::unique_ptr<Domain>, std::less<>> domains_;
};

}  // namespace fw
