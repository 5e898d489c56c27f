#pragma once
// The appcast updater framework's stand-in. Such a framework checks a feed,
// downloads and installs by itself; none exists on this system, so
// LoadFramework always answers false and the program's own version check
// does every check. The class keeps the updater's shape (settings, the
// check operations and the four events) so that the wrapper above it is
// the same on every system, and tests drive it through a subclass.

#include "framework/base/Event.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Ref.h"

#include <optional>
#include <string>
#include <vector>

namespace fw {

class FolderItem;

class AppcastUpdater {
 public:
  struct Item {
    std::string DisplayVersionString;
  };
  struct Appcast {
    // None when the framework could not read the feed into entries.
    std::optional<std::vector<Item>> items;
  };

  AppcastUpdater() = default;
  virtual ~AppcastUpdater() = default;
  AppcastUpdater(const AppcastUpdater&) = delete;
  AppcastUpdater& operator=(const AppcastUpdater&) = delete;

  // Loads the framework from its folder: false here, where none exists.
  [[nodiscard]] static bool LoadFramework(const Ref<FolderItem>& folder);

  bool automaticallyChecksForUpdates = false;
  double updateCheckInterval = 0;
  std::string feedURL;

  [[nodiscard]] virtual bool updateInProgress() const { return false; }
  // Without a framework these raise AppcastUpdaterException.
  virtual void checkForUpdates();
  virtual void checkForUpdatesInBackground();

  Event<void()> updaterDidNotFindUpdate;
  Event<void(const Item& item)> didFindValidUpdate;
  Event<void(const Appcast& appcast)> didFinishLoadingAppcast;
  Event<void()> updaterWillRelaunchApplication;
};

// A failure of the updater framework: name, message, reason and call stack.
class AppcastUpdaterError : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  [[nodiscard]] std::string ClassName() const override { return "AppcastUpdaterError"; }
};

}  // namespace fw
