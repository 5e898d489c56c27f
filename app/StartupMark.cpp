/*
 * Takes a descriptor number from the environment once, checks it and keeps the answer in taken and
 * kept for later callers. The counts line is built in the caller's buffer, with at carrying the
 * write position from one append to the next.
 */
#include "app/StartupMark.h"

#include "rbgl/RBGLPicture.h"
#include "sprites/RBGLSprite.h"

#include "framework/system/CrashSignals.h"
#include "framework/graphics/Picture.h"

#include <signal.h>

#include <cstdint>
#include <cstdlib>

namespace StartupMark {

namespace {

constexpr const char* kVariable = "VELTANE_STARTUP_MARK_FD";
bool taken = false;
int kept = -1;

// Appends text to the line, cut at its end.
void Put(char* out, std::size_t size, std::size_t& at, const char* text) noexcept {
  // One byte stays free for the terminator: with size 8, at most 7 characters are stored.
  for (; *text && at + 1 < size; ++text) out[at++] = *text;
}

}  // namespace

int Accept(const char* text) {
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  // Trailing text such as "5x" is refused, as are the standard streams 0 to 2; the upper bound
  // keeps the cast to int lossless.
  if (*end != '\0' || number < 3 || number > 1024) return -1;
  const int fd = static_cast<int>(number);
  return fw::CrashSignals::IsPipeForWritingOnly(fd) ? fd : -1;
}

int TakeInherited() {
  if (taken) return kept;
  // Set before the lookup, so that a refused value is also final.
  taken = true;
  // Parsed before the removal, which may invalidate getenv's pointer.
  kept = Accept(std::getenv(kVariable));
  ::unsetenv(kVariable);
  // The browser, the file manager and any other program started later do
  // not hold the benchmark's pipe open.
  if (kept >= 0) fw::CrashSignals::KeepFromChildren(kept);
  return kept;
}

int Descriptor() { return kept; }

std::size_t LiveCountsLine(char* out, std::size_t size) noexcept {
  // Without this, the terminator below would be written outside an empty buffer.
  if (size == 0) return 0;
  std::size_t at = 0;
  Put(out, size, at, "live sprites ");
  fw::CrashSignals::PutDecimal(out, size, at, RBGLSprites::RBGLSprite::Live());
  Put(out, size, at, " pictures ");
  fw::CrashSignals::PutDecimal(out, size, at, fw::Picture::Live());
  Put(out, size, at, " glpictures ");
  fw::CrashSignals::PutDecimal(out, size, at, RBGL::RBGLPicture::Live());
  Put(out, size, at, " textures ");
  fw::CrashSignals::PutDecimal(out, size, at, RBGL::RBGLPicture::LiveTextures());
  Put(out, size, at, "\n");
  out[at] = '\0';
  return at;
}

bool AnswerLiveCounts(int fd) { return fw::CrashSignals::AnswerSignalWithLine(fd, SIGUSR1, LiveCountsLine); }

}  // namespace StartupMark
