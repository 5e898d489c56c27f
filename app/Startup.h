#pragma once
// The shared start-up sequence: essential loading and the standard
// initialisation inside the application's Open (each refuses the start with
// a message the user dismisses, then answers False), and the finalisation
// that runs every time the menu screen is shown. Main thread only.

#include "app/StartupOptionsTVX.h"
#include "app/TimerCheckWebGlobal.h"

#include "framework/base/DateTime.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Startup {

// Module state (Startup::SparkleLoaded lives with the updaters, in core, and
// the cached debug switch with GlobalMethods).
inline fw::Ref<StartupOptionsTVX> xStartupOptions;
// True once a finalisation ran to its end; never reset.
inline bool ApplicationStartupHandled = false;
// The one background-check timer; replacing it ends the old one.
inline std::unique_ptr<TimerCheckWebGlobal> xTimerCheckGlobalWeb;
// The finalisations that ran the update and notice checks at the menu: the
// first of the process only.
inline int FinalizeCount = 0;

// The least free space on the volume of the user's data that start-up
// accepts.
inline constexpr int64_t kMinimumFreeBytes = 100'000'000;

// Fills the hooks of every window and service this build holds.
void RegisterServices();

// Keeps the options, makes the master random generator, sets crash
// handling up, checks the resource inventory and caches the debug switch.
[[nodiscard]] bool LoadEssentials(const fw::Ref<StartupOptionsTVX>& options);
// Preferences, the free-space, executable and build-date checks, the Help
// menu's texts, the update mechanisms, the crash-log check and the extras.
[[nodiscard]] bool StandardInitialize();
// The update mechanisms, or the Help menu without its update item.
void StandardInitialize_ConfigureSU();
// Runs on every showing of the menu screen.
void Finalize();
// How Finalize waits for the menu to be on screen before it tells of
// settings reset from a damaged file: the step runs once the game window
// has shown a frame of the menu (Finalize runs in the menu's show, while
// the loading screen's last frame is still up). Empty: at once.
inline std::function<void(std::function<void()> step)> AfterMenuFrame;
// Tells the user a sentence in a box: at once once start-up is done, else
// with the other start-up news once the menu is on screen (a box before
// the game's window would stand alone on an empty screen).
void TellUser(const std::string& sentence);

// What start-up asks of the machine; tests answer it themselves. Empty: the
// running program's executable and the application's build date.
inline std::function<fw::Ref<fw::FolderItem>()> ExecutableFileProvider;
inline std::function<fw::Ref<fw::DateTime>()> BuildDateProvider;

// Forgets the module state (tests).
void Reset();

}  // namespace Startup
