#pragma once
// What the counting replacement of the global operator new (CountingAllocator.cpp)
// has seen. A binary has it only when its target lists that file; then every
// plain form of new and delete in the whole binary goes through it, at the
// cost of one relaxed atomic add and load a call, from any thread.

#include <cstddef>

namespace veltanetest {

// Calls of the plain forms of operator new since the binary started.
[[nodiscard]] long long NewCalls() noexcept;
// The same, made by the calling thread only: what code run on it allocated,
// whatever the binary's other threads (a window system's event reader, a
// renderer's workers) do meanwhile.
[[nodiscard]] long long NewCallsOnThisThread() noexcept;

// From now on, counts the allocations of at least that many bytes, starting
// from none; 0 stops counting (the count stays readable).
void CountLargeAllocations(std::size_t from) noexcept;
[[nodiscard]] int LargeAllocations() noexcept;

}  // namespace veltanetest
