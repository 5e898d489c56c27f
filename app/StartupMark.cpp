#include "app/StartupMark.h"

#include "rbgl/RBGLPicture.h"
#include "sprites/RBGLSprite.h"

#include "framework/Picture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace StartupMark {

namespace {

constexpr const char* kVariable = "VELTANE_STARTUP_MARK_FD";
bool taken = false;
int kept = -1;
volatile sig_atomic_t countsFd = -1;

// Appends text to the line, cut at its end.
void Put(char* out, std::size_t size, std::size_t& at, const char* text) noexcept {
  for (; *text && at + 1 < size; ++text) out[at++] = *text;
}

void PutNumber(char* out, std::size_t size, std::size_t& at, int64_t n) noexcept {
  char digits[24];
  int length = 0;
  const bool negative = n < 0;
  uint64_t u = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
  do {
    digits[length++] = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) digits[length++] = '-';
  while (length > 0 && at + 1 < size) out[at++] = digits[--length];
}

void WriteLiveCounts(int) {
  const int saved = errno;
  const int fd = countsFd;
  pollfd reader{fd, POLLOUT, 0};
  // A reader that has gone would make the write raise SIGPIPE.
  if (fd >= 0 && ::poll(&reader, 1, 0) == 1 && (reader.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) {
    char line[160];
    const std::size_t length = LiveCountsLine(line, sizeof line);
    (void)!::write(fd, line, length);
  }
  errno = saved;
}

}  // namespace

int Accept(const char* text) {
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*end != '\0' || number < 3 || number > 1024) return -1;
  const int fd = static_cast<int>(number);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) != O_WRONLY) return -1;
  return fd;
}

int TakeInherited() {
  if (taken) return kept;
  taken = true;
  kept = Accept(std::getenv(kVariable));
  ::unsetenv(kVariable);
  // The browser, the file manager and any other program started later do
  // not hold the benchmark's pipe open.
  if (kept >= 0) (void)::fcntl(kept, F_SETFD, ::fcntl(kept, F_GETFD) | FD_CLOEXEC);
  return kept;
}

int Descriptor() { return kept; }

std::size_t LiveCountsLine(char* out, std::size_t size) noexcept {
  if (size == 0) return 0;
  std::size_t at = 0;
  Put(out, size, at, "live sprites ");
  PutNumber(out, size, at, RBGLSprites::RBGLSprite::Live());
  Put(out, size, at, " pictures ");
  PutNumber(out, size, at, fw::Picture::Live());
  Put(out, size, at, " glpictures ");
  PutNumber(out, size, at, RBGL::RBGLPicture::Live());
  Put(out, size, at, " textures ");
  PutNumber(out, size, at, RBGL::RBGLPicture::LiveTextures());
  Put(out, size, at, "\n");
  out[at] = '\0';
  return at;
}

bool AnswerLiveCounts(int fd) {
  if (fd < 0 || countsFd >= 0) return false;
  // A copy of its own: the start-up's mark closes the descriptor it was
  // given once its line is out, and the number may then name another file.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return false;
  // One line is far below a pipe's buffer; a full one (a reader that has
  // stopped reading) costs the program a line, never a wait.
  (void)::fcntl(copy, F_SETFL, ::fcntl(copy, F_GETFL) | O_NONBLOCK);
  countsFd = copy;
  struct sigaction action {};
  action.sa_handler = WriteLiveCounts;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

}  // namespace StartupMark
