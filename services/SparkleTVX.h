#pragma once
// The wrapper of the appcast updater: turns the updater's findings into the
// application's update status (the last message and the time of the check,
// then an idle report to every Updates pane), brings the application to the
// front when an update is found, and runs the application's quit work
// before the updater relaunches it. The updater itself is the framework's
// (fw::AppcastUpdater), which on this system never loads, so start-up makes
// no instance; tests drive the wrapper through an updater of their own.

#include "core/UpdateCheckerTVX.h"
#include "framework/net/AppcastUpdater.h"

#include <functional>
#include <string>

class SparkleTVX : public CoreBasicUI::AppcastUpdaterTVX {
 public:
  explicit SparkleTVX(fw::Ref<fw::AppcastUpdater> updater);
  ~SparkleTVX() override;

  [[nodiscard]] fw::AppcastUpdater& Updater() const { return *updater_; }

  [[nodiscard]] bool updateInProgress() const override;
  // The settings go to the updater first; its failures come back as
  // CoreBasicUI::AppcastUpdaterException.
  void checkForUpdates() override;
  void checkForUpdatesInBackground() override;
  void UpdateGUI(const std::string& message) override;

  void updaterDidNotFindUpdate();
  void didFindValidUpdate(const fw::AppcastUpdater::Item& item);
  void didFinishLoadingAppcast(const fw::AppcastUpdater::Appcast& appcast);
  void updaterWillRelaunchApplication();

  static std::string kLocal_MissingSoftwareUpdateInfo(const std::string& language = "");
  static std::string kLocal_UpdateAvailable(const std::string& language = "");
  static std::string kLocal_NoUpdates(const std::string& language = "");

  // The application's quit work (restore the display, close every window,
  // save the preferences), which then marks the application as quitting
  // without saving again. The application fills it.
  static inline std::function<void()> PerformAlmostQuit;

 private:
  void PushSettings();
  fw::Ref<fw::AppcastUpdater> updater_;
};
