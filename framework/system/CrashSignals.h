#pragma once
// The last words of a process that a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) ends. Install opens the report file at start-up, while
// everything still works; the handler runs on an alternate stack (a fault
// from a stack overflow still finds room) and only writes into that file with
// async-signal-safe calls: the prepared header, the signal's name and the
// native call stack. Then the handler is gone and the signal ends the process
// as it would have without us, so the exit status and any core dump stay
// the system's. The display comes back through the display guardian, which
// sees the process go. Reading the call stack takes the unwinder's lock,
// which the thread the signal stopped may hold: a report not done within a
// few seconds says that the call stack could not be read, and the signal
// ends the process then. For that the handler takes SIGALRM over once a
// fatal signal has come.
//
// The file only appears under its name once a signal was caught, so the
// reports folder never holds an empty report of a run that ended well
// (where the file system cannot make unnamed files, the named file is
// made at once and taken away again when the process ends well). Room for
// the report is kept at start-up; a report of which not even the first
// lines can be written is not left at all, never as an empty file.

// PrepareThread and StartThread, through which every thread starts.
#include "framework/base/ThreadStart.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fw::CrashSignals {

// Opens the report file "<name>" in folderPath (made, with its parents, when
// missing; only the user may enter it, also when it was there already) and
// installs the handler. header is written first, as it stands (a "Version: "
// line). False, with nothing installed, when the folder or the file cannot
// be made, or the folder is not private (SafeFiles::MakePrivateFolder:
// another's, open to others' writing, or a link). A second call replaces
// the first.
bool Install(const std::string& folderPath, const std::string& fileName, const std::string& header);
// The full path the report gets when a signal is caught (empty before Install).
[[nodiscard]] std::string ReportPath();
// Puts the system's handling back and drops the unnamed file (tests, and
// the way out of a process that ends well).
void Uninstall();

// Writing from a signal handler, where nothing may allocate, lock or go
// through the C library's formatting.
//
// Puts value in decimal into out from at on, cut where it would leave no
// room for a closing NUL in size bytes; at moves past what was put.
void PutDecimal(char* out, std::size_t size, std::size_t& at, int64_t value) noexcept;
// From now on each `signal` writes one line that `line` makes (into a
// buffer, without allocating: it runs in the signal handler) to a copy of
// fd kept for the purpose, which never blocks; once nobody reads the pipe
// the signal writes nothing. Once a process; false when fd cannot be
// copied or the signal not taken.
using LineMaker = std::size_t (*)(char* out, std::size_t size) noexcept;
bool AnswerSignalWithLine(int fd, int signal, LineMaker line) noexcept;
// True when fd, which someone else owns, is open for writing only on a
// pipe or FIFO: the end a parent process hands its child to be answered on.
[[nodiscard]] bool IsPipeForWritingOnly(int fd) noexcept;
// Marks fd close-on-exec, so that no program started later holds it.
void KeepFromChildren(int fd) noexcept;

}  // namespace fw::CrashSignals
