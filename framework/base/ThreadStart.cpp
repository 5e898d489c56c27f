/*
 * Gives a thread a malloc'ed alternate signal stack and records it in a thread_local, whose
 * destructor frees it at thread end; StartThread does this inside the new thread, before the body.
 */
#include "framework/base/ThreadStart.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace fw::CrashSignals {

namespace {

// A worker thread's own alternate stack, given back when the thread ends.
struct ThreadAltStack {
  void* memory = nullptr;
  ~ThreadAltStack() {
    if (!memory) return;
    stack_t ss{};
    // Switched off before the free, so the kernel keeps no pointer to freed memory.
    ss.ss_flags = SS_DISABLE;
    ::sigaltstack(&ss, nullptr);
    std::free(memory);
  }
};
thread_local ThreadAltStack tAltStack;

}  // namespace

size_t AltStackSize() { return 64 * 1024 + static_cast<size_t>(std::max(0L, ::sysconf(_SC_MINSIGSTKSZ))); }

void PrepareThread() {
  if (tAltStack.memory) return;
  stack_t current{};
  // A stack installed by someone else stays in use and theirs to free: tAltStack.memory remains
  // null.
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  const size_t size = AltStackSize();
  void* memory = std::malloc(size);
  if (!memory) return;
  stack_t ss{};
  ss.ss_sp = memory;
  ss.ss_size = size;
  if (::sigaltstack(&ss, nullptr) != 0) {
    std::free(memory);
    return;
  }
  tAltStack.memory = memory;
}

std::thread StartThread(std::function<void()> body) {
  return std::thread([body = std::move(body)] {
    PrepareThread();
    body();
  });
}

}  // namespace fw::CrashSignals
