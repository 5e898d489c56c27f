#pragma once
// The countdown timers that sprites and sprite views keep: each has a period
// in seconds and a tag handed to the owner's Action. Shared by both so that
// their frame steps walk timers by the same rules.

#include "framework/base/Variant.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace RBGLSprites {

class private_timer_list final {
 public:
  void Add(double period, const fw::Variant& tag);
  // Drops every timer; a walk in progress ends after the current Action.
  void Clear();
  [[nodiscard]] int64_t Count() const noexcept { return static_cast<int64_t>(periods_.size()); }

  // Counts every timer down by dt, newest first, and fires those that ran
  // out; fire answers whether the timer goes on for another period. Timers
  // a handler adds wait for the next walk; Clear in a handler ends the walk.
  void Step(double dt, const std::function<bool(const fw::Variant&)>& fire);

 private:
  bool cleared_ = false;
  std::vector<double> countdowns_;
  std::vector<double> periods_;
  std::vector<fw::Variant> tags_;
};

}  // namespace RBGLSprites
