#pragma once
// How many objects of a kind are alive, for the long-game benchmark's
// read-out: a member of this type counts its owner in when it is made and
// out when it goes, one relaxed atomic add each. The count is lock-free, so
// it can be read anywhere, a signal handler included.

#include <atomic>
#include <cstdint>

namespace fw {

template <class Tag>
class LiveCount {
 public:
  LiveCount() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  LiveCount(const LiveCount&) noexcept : LiveCount() {}
  LiveCount& operator=(const LiveCount&) noexcept { return *this; }
  ~LiveCount() { count_.fetch_sub(1, std::memory_order_relaxed); }

  [[nodiscard]] static int64_t Now() noexcept { return count_.load(std::memory_order_relaxed); }
  // For what is not an object of its own (a GL texture name).
  static void Add(int64_t n) noexcept { count_.fetch_add(n, std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<int64_t>::is_always_lock_free);
  static inline std::atomic<int64_t> count_{0};
};

}  // namespace fw
