#pragma once
// How the maker's library below reaches the windows and services built above
// it. Each layer that builds one of them fills its hook once at start-up
// (app/StartupServices.cpp calls each layer's registration); the commands
// read them. An empty hook means the window or service is not part of this
// build: the commands say so to the user rather than do nothing.
//
// Main thread only.

#include <functional>
#include <string>

namespace ServiceHooks {

// ---- Windows -----------------------------------------------------------------
// Each opens its window, or brings an open one forward, and returns at once.

// The about window (one at most).
inline std::function<void()> ShowAboutWindow;
// A new rating prompt (modeless; its buttons store the user's answer).
inline std::function<void()> ShowRateWindow;
// The preferences window (one at most).
inline std::function<void()> ShowPreferencesWindow;
// The local help viewer.
inline std::function<void()> ShowHelpViewer;
// The version history, one window reused: an open one is only brought
// forward; a new one loads the page at fileURL (a "file:" address).
inline std::function<void(const std::string& fileURL)> ShowVersionHistory;
// A new interactive bug-report form ("Contact Support...").
inline std::function<void()> ShowBugReporter;

// ---- Services that start-up runs -------------------------------------------

// Crash handling's set-up: the memory reserve its handler frees first.
inline std::function<void()> BugReporterInitialize;
// Offers the crash report of an earlier run, if any.
inline std::function<void()> CrashLogCheck;
// Removes the partial downloads of updates that an earlier run left behind
// (it crashed or was killed while one was under way).
inline std::function<void()> RemoveDownloadLeftovers;
// Makes the one web-notice checker; no notice is fetched before it exists.
inline std::function<void()> MakeWebNoticeChecker;
// Starts one request for the maker's notices unless one is under way or no
// checker exists.
inline std::function<void()> CheckForWebNotices;

// ---- The hold ----------------------------------------------------------------
// Nothing that the background checks open may appear while a game is being
// played: such a window is shown through ShowWhenFree, which keeps it until
// the menu is next shown. Commands the user chose show at once.

// Whether a game is being played now; the application fills it (empty: no
// game, so nothing is held).
inline std::function<bool()> GameInPlay;
// Runs show now, or keeps it (in order) for the next showing of the menu.
void ShowWhenFree(std::function<void()> show);
// The menu is on screen: runs every kept show, oldest first. A show that
// arrives meanwhile runs at once unless a game started again.
void ReleaseHeld();
// The number of shows kept.
[[nodiscard]] size_t HeldCount();
// Forgets every hook and kept show (tests).
void Reset();

}  // namespace ServiceHooks
