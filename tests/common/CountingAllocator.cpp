// A counting replacement of the global operator new and delete, for the
// binaries that count their heap allocations (CountingAllocator.h).

#include "tests/common/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> gNewCalls{0};
std::atomic<std::size_t> gLargeFrom{0};  // 0: not counting
std::atomic<int> gLarge{0};
// Constant-initialised: reading it needs no set-up, even inside operator new.
thread_local long long tNewCalls = 0;

void* Counted(std::size_t size) noexcept {
  gNewCalls.fetch_add(1, std::memory_order_relaxed);
  ++tNewCalls;
  const std::size_t from = gLargeFrom.load(std::memory_order_relaxed);
  if (from != 0 && size >= from) gLarge.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace veltanetest {

long long NewCalls() noexcept { return gNewCalls.load(); }

long long NewCallsOnThisThread() noexcept { return tNewCalls; }

void CountLargeAllocations(std::size_t from) noexcept {
  if (from != 0) gLarge = 0;
  gLargeFrom = from;
}

int LargeAllocations() noexcept { return gLarge.load(); }

}  // namespace veltanetest

// Every plain form is replaced, so that whatever allocates through one
// frees through its partner (the aligned forms stay the library's). The
// compiler cannot see that the partners pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
