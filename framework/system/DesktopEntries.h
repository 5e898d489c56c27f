#pragma once
// The desktop's application entries: the ".desktop" files of the standard
// data folders ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS, under
// "applications"), as the desktop's own launcher reads them. An entry's id
// is its path below "applications" with "/" made "-"; the first folder that
// holds an id wins. Launching runs the entry's command line directly, never
// through a shell.

#include <functional>
#include <string>
#include <vector>

namespace fw {

struct DesktopEntry {
  std::string Id;    // "com.example.Tool.desktop"
  std::string Path;  // the entry's file
  std::string Name;
  std::string Icon;
  std::string Exec;
  std::string TryExec;
  // The desktop does not show it (NoDisplay or Hidden).
  bool Hidden = false;

  // The program and its arguments as Exec gives them, field codes expanded
  // for a launch without files; empty when Exec cannot be read.
  [[nodiscard]] std::vector<std::string> CommandLine() const;
  // The program file the entry runs (TryExec, else Exec's program, looked
  // up along PATH when it is a bare name), or "" when it is not there.
  [[nodiscard]] std::string ProgramPath() const;
  // An icon file for the entry at about size pixels (its own path, else the
  // hicolor theme's nearest size, else the pixmaps folder), or "".
  [[nodiscard]] std::string IconFile(int size) const;
};

// Every application entry of the standard data folders, each id once; with a
// prefix only those whose id begins with it (letter case ignored), the
// others not even read.
[[nodiscard]] std::vector<DesktopEntry> DesktopApplications(const std::string& idPrefix = {});
// Reads one entry file; Id is left empty. False when it is no application
// entry.
bool ReadDesktopEntry(const std::string& path, DesktopEntry& entry);

// Starts the entry's program detached, as the desktop would. False when it
// could not be started.
bool LaunchDesktopEntry(const DesktopEntry& entry);
// Tests see the command lines instead of starting them (empty restores).
void SetDesktopLauncher(std::function<bool(const std::vector<std::string>& commandLine)> launcher);

}  // namespace fw
