#pragma once
// Crash handling: the reserve that start-up sets aside and a crash gives
// back, the crash text of an unhandled exception (its class, message and
// number, the stack where it was made, the native stack of the crash road),
// the crash window and the contact-support window, the system profile that
// bug reports carry, and the check at start-up that offers the report a
// fatal signal left behind in an earlier run.
//
// The profile holds nothing that tells who uses the machine or which machine
// it is: no computer, account or full user name, no command line, no home
// paths, no hardware UUID, MAC or IP address, no machine id, no log tail.
// A fact that cannot be read is an empty value.
//
// Main thread only (the profile may also run on a cooperative thread).

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/base/MemoryBlock.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace BugReporter {

// ---- Module state ------------------------------------------------------------

// Set by the first HandleCrash of the run; never cleared.
inline bool AppCrashed = false;
// The 1 MiB reserve: held from Initialize until a crash is handled.
inline fw::Ref<fw::MemoryBlock> xBugReporterBuffer;
inline constexpr size_t kReserveSize = 1048576;

// Writes the text to the debug log whatever the debug setting; returns it.
std::string Log(const std::string& text);

// ---- Crash capture -------------------------------------------------------------

// Takes the reserve unless one is held.
void Initialize();
// Opens this run's fatal-signal report (under ReportsFolder) and catches the
// fatal signals from now on. False when the folder or file cannot be made.
bool CaptureFatalSignals();

// Turns an unhandled exception into the crash text, logs it and shows it in
// the modal crash window; returns when that window has closed. Only the
// first call of a run does anything. exception may be null (the type line
// then carries typeName), crashFile and extra may be empty.
void HandleCrash(const std::string& typeName, const fw::RuntimeException* exception,
                 const fw::Ref<fw::FolderItem>& crashFile, const std::string& extra);

// The crash text's lines, as HandleCrash builds them (logging the lines it
// logs, with their paths), made private as PrivateCrashText tells;
// nativeStack holds one frame per element. The crash file, when given, is
// read as an earlier run's report is (at most 1 MiB) and then removed.
std::vector<std::string> CrashTextLines(const std::string& typeName, const fw::RuntimeException* exception,
                                        const fw::Ref<fw::FolderItem>& crashFile, const std::string& extra,
                                        const std::vector<std::string>& nativeStack);
// The text as the crash window shows it and a report sends it: every path
// in the home folder begins with "~", and a stack frame names its module by
// the file name alone. The report file on disk and the log keep the paths.
[[nodiscard]] std::string PrivateCrashText(const std::string& text);
// Lines joined with the line ending, none after the last.
[[nodiscard]] std::string JoinLines(const std::vector<std::string>& lines);

// A new contact-support window (style 0), shown without waiting.
void ShowInteractiveBugReporter();

// The exception's class name ("NilObjectException", "std::out_of_range").
[[nodiscard]] std::string GetExceptionName(const fw::RuntimeException& exception);
// The class name of the object; NilObjectException for null.
[[nodiscard]] std::string GetObjectClassNameMBS(const fw::RuntimeException* object);

// How the crash window is shown (tests record instead); empty: the window.
inline std::function<void(const std::string& crashText)> ShowCrashWindow;

// ---- System profile -----------------------------------------------------------

// What the application tells of itself (filled by the application; empty:
// the product's own constants).
struct ApplicationInfo {
  int64_t MajorVersion = 0;
  int64_t MinorVersion = 0;
  int64_t BugVersion = 0;
  int64_t NonReleaseVersion = 0;
  std::string LongVersion;
  std::string ShortVersion;
  std::string PackageInfo;
  std::optional<fw::DateTime> BuildDate;
};
inline std::function<ApplicationInfo()> ApplicationInfoProvider;
// The provider's answer, else the defaults.
[[nodiscard]] ApplicationInfo CurrentApplicationInfo();
// The product's own constants (version 1.3.1.0).
[[nodiscard]] ApplicationInfo CurrentApplicationInfoDefaults();

// Every value the profile shows, read at one time. Empty optionals and
// texts are facts that could not be read.
struct ProfileFacts {
  fw::DateTime Now;
  ApplicationInfo Application;
  bool Sandboxed = false;
  std::optional<double> AvailableHDD;
  std::optional<double> AvailableRAM;
  std::optional<double> MemoryUsed;
  std::optional<int64_t> ObjectCount;
  std::string UserLibrary;
  std::string OSName;
  std::string OSVersion;
  // The machine's model as the firmware tables name it; empty where they
  // cannot be read.
  std::string Model;
  // The compiler that built this program, name and version.
  std::string Compiler;
  bool HasExecutable = false;
  std::string ExecutableName;
  std::string ExecutablePath;
  std::optional<double> ExecutableSize;
  std::optional<fw::DateTime> ExecutableModified;
  std::optional<fw::DateTime> ExecutableCreated;
  std::string CPUBrand;
  std::optional<int64_t> ProcessorCount;
  std::optional<double> PhysicalRAM;
  std::optional<double> ResidentSize;
  std::optional<double> VirtualSize;
  std::optional<double> MaxResidentSize;
  std::optional<double> PageIns;
  std::optional<int64_t> PageSize;
  std::optional<int64_t> FreePages;
  std::optional<int64_t> InactivePages;
  std::optional<int64_t> ActivePages;
  std::optional<int64_t> WiredPages;
  std::vector<std::string> SubnetMasks;
  // The detailed section's system facts.
  std::string KernelRelease;
  std::string Architecture;
  std::string SessionType;
  std::string Desktop;
};

// Reads the facts now.
[[nodiscard]] ProfileFacts ReadProfileFacts();
// The profile text of these facts.
[[nodiscard]] std::string ComposeSystemProfile(const ProfileFacts& facts, bool includeDetails);
// Both: the profile of the machine as it is now. quiet is kept for the
// callers' sake; no read of this profile shows a message.
[[nodiscard]] std::string GetSystemProfile(bool includeDetails, bool quiet);

// ---- Crash reports of earlier runs ------------------------------------------

// $XDG_STATE_HOME/veltane/DiagnosticReports (nil when it cannot be named).
[[nodiscard]] fw::Ref<fw::FolderItem> ReportsFolder();
// The version a report names: the word behind its first "Version: " up to
// the next blank or line end; none without "Version: ".
[[nodiscard]] std::optional<std::string> ReportVersion(const std::string& text);
// Looks through the reports folder for this program's reports, removes the
// older and stale ones, and offers the newest when it is at most 14 days
// old, readable, not empty and of the running version. Only regular files
// are read, never through a link nor blocking, and at most 1 MiB of one
// (the rest cut, with a line that says so); what goes by a report's name
// and is no regular file (a link, a FIFO) is removed unread, a folder left
// alone. The offered report, made private as PrivateCrashText tells, is
// removed when its window closes.
void CrashLogCheck();
// How a report is offered (tests record instead); empty: the floating
// window. removeReport deletes the report; the window calls it on closing.
inline std::function<void(const std::string& text, std::function<void()> removeReport)> OfferReport;

// ---- Registration -------------------------------------------------------------

// Fills the hooks through which start-up, the Help menu and the bug-report
// form reach crash handling.
void Register();

}  // namespace BugReporter
