// Threads and their alternate signal stacks: a thread the program starts
// through the helper can still write a report when its own stack is gone.

#include "framework/CrashSignals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <thread>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// The calling thread's alternate signal stack, as the system sees it.
struct StackSeen {
  bool enabled = false;
  size_t size = 0;
  void* base = nullptr;
};

StackSeen LookAtTheSignalStack() {
  stack_t current{};
  StackSeen seen;
  if (::sigaltstack(nullptr, &current) != 0) return seen;
  seen.enabled = (current.ss_flags & SS_DISABLE) == 0;
  seen.size = current.ss_size;
  seen.base = current.ss_sp;
  return seen;
}

// Each thread started through the helper has a stack of its own, ready
// before its body runs; a thread started bare has none, which is why every
// start goes through the helper.
TEST(CrashSignals, AThreadStartedThroughTheHelperHasASignalStackOfItsOwn) {
  StackSeen first, second, bare;
  // Both run at once: each waits for the other before it ends.
  std::atomic<int> arrived{0};
  const auto meet = [&] {
    arrived.fetch_add(1);
    while (arrived.load() < 2) std::this_thread::yield();
  };
  std::thread a = fw::CrashSignals::StartThread([&] {
    first = LookAtTheSignalStack();
    meet();
  });
  std::thread b = fw::CrashSignals::StartThread([&] {
    second = LookAtTheSignalStack();
    meet();
  });
  a.join();
  b.join();
  std::thread([&] { bare = LookAtTheSignalStack(); }).join();
  for (const StackSeen& seen : {first, second}) {
    EXPECT_TRUE(seen.enabled);
    EXPECT_GE(seen.size, static_cast<size_t>(MINSIGSTKSZ));
  }
  EXPECT_NE(first.base, second.base) << "two threads that run at once share no stack";
  EXPECT_FALSE(bare.enabled) << "the check would find a stack where none was given";
}

}  // namespace
