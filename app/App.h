#pragma once
// The application object: runs the game's start-up in the application's Open
// event, answers the application-wide menu commands, hands every error that
// nothing caught to the crash road (display restored, error logged with its
// call stack, exit status 1) and does the orderly quit (display restored,
// every window closed, preferences saved).
//
// There is exactly one, made by the early start-up on the framework's
// application object and reached through App::Current. It takes the
// framework application's events over rather than being a second toolkit
// application, so that tests can make one inside their own process. It
// keeps no reference to any window: it finds them in the window list.

#include "app/MenuBarMain.h"

#include "framework/system/Application.h"
#include "framework/base/DateTime.h"
#include "framework/controls/DisplayModes.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FileType.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wndMain;
namespace Veltane {
class Error;
}

class App final {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The application object, nil before the early start-up registered it.
  [[nodiscard]] static fw::Ref<App> Current();

  // Early start-up, before the event loop: makes the one App with its
  // version data and menu bar and registers it on the framework's
  // application, whose Open, Close and UnhandledException it takes over.
  static void _NewAppInstance(fw::Application& application);
  // Binds the seven application menu commands to their item names.
  static void _ApplicationAddMenuHandlers();
  // Both, in order, after the file types: the whole early start-up.
  static void _EarlyStartup(fw::Application& application);
  // Version data.
  int64_t MajorVersion = 0;
  int64_t MinorVersion = 0;
  int64_t BugVersion = 0;
  int64_t NonReleaseVersion = 0;
  int64_t StageCode = 0;
  int64_t RegionCode = 0;
  std::string LongVersion;
  std::string ShortVersion;
  std::string PackageInfo;
  void _x_SetVersionData(int64_t major, int64_t minor, int64_t bug, int64_t nonRelease, int64_t stage,
                         std::string longVersion, std::string shortVersion, std::string packageInfo);
  // The program's build time: a new object on every call.
  [[nodiscard]] fw::Ref<fw::DateTime> BuildDateTime() const;

  fw::Ref<MenuBarMain> MenuBar;

  // When True the quit work does not save the preferences (set by the
  // updater after it ran the quit work itself before a relaunch).
  bool QuitWithoutSaving = false;
  // The user's display mode while the display runs in the game's mode.
  std::optional<fw::DisplayMode> xStartResolution;
  // The application quits when its last window has closed.
  bool AllowAutoQuit = false;

  // Events of the application.
  void Event_Open();
  void Event_Close();
  [[nodiscard]] bool Event_CancelClose();
  void Event_EnableMenuItems();
  bool Event_UnhandledException(const fw::RuntimeException& error);

  // Menu handlers; each answers True.
  bool _EditPreferences_Action();
  bool _HelpAbout_Action();
  bool _HelpCheckforUpdates_Action();
  bool _HelpHelp_Action();
  bool _HelpReleaseNotes_Action();
  bool _HelpReportaBug_Action();
  bool _WindowBringAlltoFront_Action();

  // Stops the application after a failed start-up step; a non-empty message
  // is shown first.
  void AppInitFailed(const std::string& message);
  // Run at the end of every start-up finalisation; empty.
  void EventLoadedPrefs();
  // The quit work.
  void PerformAlmostQuit();
  void ShowLocalHelpViewer();
  // The game window nearest the end of the window list, or nil.
  [[nodiscard]] fw::Ref<wndMain> GetMainWindow();
  // Every game window covers the screen again in the mode now in force.
  void FixMainWindowFullScreen();

  // The preferences loaded with their registered defaults and the master
  // random generator made ahead of the start-up, for tests and benchmarks
  // that store preferences before the application opens. True.
  static bool LoadPreferencesAndMakeRandom();

  // How the crash road ends the process; tests put a recorder here.
  static inline std::function<void(int status)> ExitProcess;
  // The crash report of an unhandled error, shown before the crash road
  // ends the process (filled at registration; empty: the error is only
  // logged). It returns when the user has closed the report.
  static inline std::function<void(const fw::RuntimeException& error)> HandleCrash;
  // The crash report's "Quit Now": the quit work (display restored, windows
  // closed, preferences saved), then the process ends with status 1.
  static void QuitAfterCrash();
  // A quit the user asked for: each open window is asked first, as a quit
  // would close it (CancelClose with appQuitting True); one that keeps
  // itself open (a typed report the user goes on editing) cancels the quit.
  // True when the application quits.
  static bool QuitIfTheWindowsAgree(int exitStatus);

  // Damaged content at start-up: the user's display mode back, the game
  // window hidden, a message box naming the file and the cause, then the
  // process ends with status 1 (nothing is saved, as on the crash road).
  static void ContentFailed(const Veltane::Error& error, const fw::Ref<wndMain>& window);
  // The box's text: the loader's message, then each cause in turn.
  [[nodiscard]] static std::string ContentErrorText(const Veltane::Error& error);

 private:
  // The tests start every case without an application object.
  friend struct AppTestPeer;

  // Forgets the application object and its bindings.
  static void private_Reset();
};

// The program's file types: one, "All Files".
namespace CoreFileTypes {
inline fw::FileType pEveryFile;
inline std::vector<fw::FileType> pAllFileTypes;
void _Initialize();
[[nodiscard]] const fw::FileType& EveryFile();
}  // namespace CoreFileTypes
