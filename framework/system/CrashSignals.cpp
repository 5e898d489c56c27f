#include "framework/system/CrashSignals.h"

#include "framework/files/FileDescriptor.h"
#include "framework/files/SafeFiles.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fw::CrashSignals {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Everything the handler touches is made ready here, before any signal: it
// may not allocate, format or look anything up.
int gFd = -1;
bool gUnnamed = false;
bool gInstalled = false;
char gProcLink[64] = {};
char gPath[4096] = {};
char* gHeader = nullptr;
size_t gHeaderLength = 0;
void* gAltStack = nullptr;
size_t gAltStackSize = 0;
struct sigaction gPrevious[kSignalCount];
volatile sig_atomic_t gHandling = 0;
// The signal being reported, and whether its call stack is written.
volatile sig_atomic_t gFatal = 0;
volatile sig_atomic_t gTraced = 0;
// How long the report may take before the process ends without the rest.
constexpr unsigned kReportSeconds = 3;

// Room kept for the report at start-up, beyond its header: the call stack
// of 128 frames and the signal's line, so that a disk filled meanwhile
// still takes the whole report.
constexpr off_t kReportRoom = 64 * 1024;

// Whether every byte went; each write in a report goes on after a failed
// one, so that a report cut short still holds what fitted.
bool WriteAll(int fd, const char* data, size_t length) { return FileDescriptor::WriteAllTo(fd, data, length); }

bool WriteText(int fd, const char* text) { return WriteAll(fd, text, std::strlen(text)); }

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

bool WriteHex(int fd, uintptr_t value) {
  char digits[2 + sizeof(uintptr_t) * 2];
  size_t i = sizeof(digits);
  do {
    digits[--i] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0 && i > 2);
  digits[--i] = 'x';
  digits[--i] = '0';
  return WriteAll(fd, digits + i, sizeof(digits) - i);
}

bool WriteDecimal(int fd, long value) {
  char digits[24];
  size_t length = 0;
  PutDecimal(digits, sizeof digits, length, value);
  return WriteAll(fd, digits, length);
}

// What the signal's origin says: a signal that a process sent (kill,
// sigqueue, tgkill) carries the sender's id where a fault carries the
// address, so only a fault gets an address. Our own abort() or raise() is
// named by the signal alone.
bool WriteOrigin(int fd, const siginfo_t* info) {
  if (!info) return true;
  switch (info->si_code) {
    case SI_USER:
    case SI_QUEUE:
    case SI_TKILL: {
      if (info->si_pid == ::getpid()) return true;
      // One write after the other: the two sides of an & have no order.
      bool ok = WriteText(fd, " sent by process ");
      ok &= WriteDecimal(fd, static_cast<long>(info->si_pid));
      return ok;
    }
    default: break;
  }
  // Other origins outside a fault (timers, queues, the kernel itself) name
  // no address either.
  if (info->si_code <= 0 || info->si_code == SI_KERNEL) return true;
  bool ok = WriteText(fd, " at address ");
  ok &= WriteHex(fd, reinterpret_cast<uintptr_t>(info->si_addr));
  return ok;
}

// The report took too long: the call stack is read with the unwinder's own
// lock, and a thread stopped by the signal while it held that lock (an
// exception on its way, code being compiled at run time) waits for itself
// for ever. The process ends now, as the signal would have ended it.
void ReportTimedOut(int) {
  const int sig = gFatal;
  if (gFd >= 0 && !gTraced) {
    WriteText(gFd, "The call stack could not be read.\n");
    ::fsync(gFd);
  }
  ::signal(sig, SIG_DFL);
  // Here on the thread that waits, the signal is still blocked.
  sigset_t fatal;
  sigemptyset(&fatal);
  sigaddset(&fatal, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &fatal, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void Handler(int sig, siginfo_t* info, void*) {
  // Another fatal signal while the report is written: the system's action,
  // at once.
  if (gHandling) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  gHandling = 1;
  gFatal = sig;
  const int saved = errno;
  // A report that cannot be finished must not keep a dead game on the
  // screen: after a while the process ends without the rest.
  struct sigaction timeout {};
  timeout.sa_handler = ReportTimedOut;
  timeout.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&timeout.sa_mask);
  ::sigaction(SIGALRM, &timeout, nullptr);
  ::alarm(kReportSeconds);
  const int fd = gFd;
  // A report of which not even the first lines could be written (a full
  // disk without the room kept for it) is no report: nothing is left, as
  // the next start would only remove an empty file unseen.
  bool started = fd >= 0;
  if (started) {
    // Each part in its turn (the sides of an & have no order), and every
    // part tried even after one failed, as the old report did.
    started = WriteAll(fd, gHeader, gHeaderLength);
    started &= WriteText(fd, "Signal: ");
    started &= WriteText(fd, SignalName(sig));
    started &= WriteOrigin(fd, info);
    started &= WriteText(fd, "\n\n");
  }
  if (fd >= 0 && !started && !gUnnamed) ::unlink(gPath);
  if (started) {
    // Named before the call stack is read, which may never end.
    if (gUnnamed) ::linkat(AT_FDCWD, gProcLink, AT_FDCWD, gPath, AT_SYMLINK_FOLLOW);
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    gTraced = 1;
    ::fsync(fd);
  }
  ::alarm(0);
  errno = saved;
  // The handler is gone (SA_RESETHAND); the signal, blocked while we run,
  // ends the process the system's way as soon as we return, also when it
  // came from kill() rather than from a fault.
  ::raise(sig);
}

volatile sig_atomic_t gAnswerFd = -1;
LineMaker gAnswerLine = nullptr;

void WriteAnswerLine(int) {
  const int saved = errno;
  const int fd = gAnswerFd;
  pollfd reader{fd, POLLOUT, 0};
  // A reader that has gone would make the write raise SIGPIPE.
  if (fd >= 0 && gAnswerLine && ::poll(&reader, 1, 0) == 1 &&
      (reader.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) {
    char line[160];
    const std::size_t length = gAnswerLine(line, sizeof line);
    (void)FileDescriptor::WriteAllTo(fd, line, length);
  }
  errno = saved;
}

void CloseFile() {
  if (gFd >= 0) ::close(gFd);
  gFd = -1;
}

bool OpenFile(const std::string& folder, const std::string& path) {
  gUnnamed = false;
#ifdef O_TMPFILE
  gFd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (gFd >= 0) {
    gUnnamed = true;
    std::string link = "/proc/self/fd/" + std::to_string(gFd);
    std::memcpy(gProcLink, link.c_str(), link.size() + 1);
    // Without /proc there is no way to give the file its name later.
    if (::access(gProcLink, F_OK) == 0) return true;
    CloseFile();
    gUnnamed = false;
  }
#endif
  gFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  return gFd >= 0;
}

void RemoveNamedWhenClean() {
  if (!gInstalled || gUnnamed || gHandling || gPath[0] == 0) return;
  struct stat st {};
  // Only the empty file of a run that ended well goes.
  if (gFd >= 0 && ::fstat(gFd, &st) == 0 && st.st_size == 0) ::unlink(gPath);
}

}  // namespace

bool Install(const std::string& folderPath, const std::string& fileName, const std::string& header) {
  Uninstall();
  if (folderPath.empty() || fileName.empty() || fileName.find('/') != std::string::npos) return false;
  // The reports hold the program's stack and memory addresses, and the next
  // start reads what it finds there: the folder is the user's alone (one
  // that an earlier run left readable to others is closed again), never one
  // that someone else owns or may write to.
  if (!SafeFiles::MakePrivateFolder(folderPath)) return false;
  const std::string path = (std::filesystem::path(folderPath) / fileName).string();
  if (path.size() + 1 > sizeof(gPath)) return false;
  if (!OpenFile(folderPath, path)) return false;
  std::memcpy(gPath, path.c_str(), path.size() + 1);
  // Taken now while the disk has room; the file's size stays 0 until the
  // report is written. A file system that cannot keep room goes without.
  (void)::fallocate(gFd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(header.size()) + kReportRoom);
  gHeader = static_cast<char*>(std::malloc(header.size() + 1));
  if (gHeader) {
    std::memcpy(gHeader, header.data(), header.size());
    gHeaderLength = header.size();
  }

  // backtrace loads the unwinder on first use, which allocates: never for
  // the first time inside the handler.
  void* warm[4];
  (void)::backtrace(warm, 4);

  gAltStackSize = AltStackSize();
  gAltStack = std::malloc(gAltStackSize);
  if (gAltStack) {
    stack_t ss{};
    ss.ss_sp = gAltStack;
    ss.ss_size = gAltStackSize;
    ::sigaltstack(&ss, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = Handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
  gHandling = 0;
  gFatal = 0;
  gTraced = 0;
  gInstalled = true;
  static const bool atExit = [] { return std::atexit(RemoveNamedWhenClean) == 0; }();
  (void)atExit;
  return true;
}

void PutDecimal(char* out, std::size_t size, std::size_t& at, int64_t value) noexcept {
  char digits[24];
  int length = 0;
  const bool negative = value < 0;
  uint64_t rest = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  do {
    digits[length++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) digits[length++] = '-';
  while (length > 0 && at + 1 < size) out[at++] = digits[--length];
}

bool IsPipeForWritingOnly(int fd) noexcept {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
}

void KeepFromChildren(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

bool AnswerSignalWithLine(int fd, int signal, LineMaker line) noexcept {
  if (fd < 0 || !line || gAnswerFd >= 0) return false;
  // A copy of its own: the owner of fd may close it, and the number may
  // then name another file.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return false;
  // One line is far below a pipe's buffer; a full one (a reader that has
  // stopped reading) costs a line, never a wait.
  (void)::fcntl(copy, F_SETFL, ::fcntl(copy, F_GETFL) | O_NONBLOCK);
  gAnswerLine = line;
  gAnswerFd = copy;
  struct sigaction action {};
  action.sa_handler = WriteAnswerLine;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal, &action, nullptr) == 0;
}

std::string ReportPath() { return gInstalled ? std::string(gPath) : std::string(); }

void Uninstall() {
  if (!gInstalled) return;
  for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  RemoveNamedWhenClean();
  gInstalled = false;
  CloseFile();
  gPath[0] = 0;
  std::free(gHeader);
  gHeader = nullptr;
  gHeaderLength = 0;
  if (gAltStack) {
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    ::sigaltstack(&ss, nullptr);
    std::free(gAltStack);
    gAltStack = nullptr;
  }
}

}  // namespace fw::CrashSignals
