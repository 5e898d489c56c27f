#pragma once
// Work that must happen when a scope ends, however it ends (a return or an
// exception): the one tool for the program's "while this runs" flags.

#include <utility>

namespace fw {

// Runs the function when the scope ends.
template <class F>
class ScopeExit final {
 public:
  explicit ScopeExit(F fn) : fn_(std::move(fn)) {}
  ~ScopeExit() { fn_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F fn_;
};

// Sets the flag for the length of the scope (true unless told otherwise) and
// gives it back the value it had before, so that scopes nest: an inner one
// that ends leaves the outer one's flag standing.
class FlagScope final {
 public:
  explicit FlagScope(bool& flag, bool value = true) noexcept : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace fw
