#pragma once
// The two update mechanisms as the update command and the start-up steps
// drive them. The software-update service implements them; start-up makes
// them (only while update checks are allowed) and puts them in the module
// properties below, which nothing else writes. Main thread only.

#include "framework/base/Exceptions.h"
#include "framework/base/Ref.h"

#include <functional>
#include <string>

namespace CoreBasicUI {

// The maker's own version check: a socket that fetches the version feed and
// reports its outcome itself.
class UpdateCheckerTVX {
 public:
  virtual ~UpdateCheckerTVX() = default;

  // True: every outcome is reported to the user (an interactive check);
  // false: only a newer version is (a silent one).
  bool showAllNotices = false;

  // A check is still under way (its connection is open).
  [[nodiscard]] virtual bool CheckConnected() const = 0;
  // Lets a blocking wait of the socket run the event loop, then starts one
  // asynchronous request for the version feed at url.
  virtual void CheckGet(const std::string& url) = 0;
};

// The appcast updater, which checks, downloads and installs by itself. None
// exists on this platform (start-up finds no such framework), but the update
// command keeps its road for a build that has one.
class AppcastUpdaterTVX {
 public:
  virtual ~AppcastUpdaterTVX() = default;

  bool automaticallyChecksForUpdates = false;
  double updateCheckInterval = 0;
  std::string feedURL;

  [[nodiscard]] virtual bool updateInProgress() const = 0;
  virtual void checkForUpdates() = 0;
  virtual void checkForUpdatesInBackground() = 0;
  // Shows a failure of the updater where its own window would.
  virtual void UpdateGUI(const std::string& message) = 0;
};

// A failure of the appcast updater's framework, which the update command
// reports as a status rather than in a message box.
class AppcastUpdaterException : public fw::RuntimeException {
 public:
  using fw::RuntimeException::RuntimeException;
  [[nodiscard]] std::string ClassName() const override { return "AppcastUpdaterException"; }
};

// Nil until start-up made them; then for the rest of the process.
inline fw::Ref<UpdateCheckerTVX> xUpdateChecker;
inline fw::Ref<AppcastUpdaterTVX> xSparkleChecker;

}  // namespace CoreBasicUI

namespace Startup {
// Whether the appcast updater's framework loaded at start-up; the update
// command uses that updater only then. Written only by start-up.
inline bool SparkleLoaded = false;
}  // namespace Startup

namespace CoreBasicUI {
// Makes the version check; the software-update service fills it. Start-up
// calls it once, while update checks are allowed.
inline std::function<fw::Ref<UpdateCheckerTVX>()> MakeUpdateChecker;
}  // namespace CoreBasicUI
