#include "app/StartupMark.h"

#include "framework/FileDescriptor.h"

#include <cstdlib>

namespace StartupMark {

namespace {

constexpr const char* kVariable = "VELTANE_STARTUP_MARK_FD";
bool taken = false;
int kept = -1;

}  // namespace

int Accept(const char* text) {
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*end != '\0' || number < 3 || number > 1024) return -1;
  const int fd = static_cast<int>(number);
  return fw::FileDescriptor::IsPipeForWritingOnly(fd) ? fd : -1;
}

int TakeInherited() {
  if (taken) return kept;
  taken = true;
  kept = Accept(std::getenv(kVariable));
  ::unsetenv(kVariable);
  // The browser, the file manager and any other program started later do
  // not hold the benchmark's pipe open.
  if (kept >= 0) fw::FileDescriptor::KeepFromChildren(kept);
  return kept;
}

int Descriptor() { return kept; }

}  // namespace StartupMark
