#include "sprites/private_timer_list.h"

namespace RBGLSprites {

void private_timer_list::Add(double period, const fw::Variant& tag) {
  periods_.push_back(period);
  countdowns_.push_back(period);
  tags_.push_back(tag);
}

void private_timer_list::Clear() {
  periods_.clear();
  countdowns_.clear();
  tags_.clear();
  cleared_ = true;
}

void private_timer_list::Step(double dt, const std::function<bool(const fw::Variant&)>& fire) {
  // Entries appended by a handler lie above the walk and wait for the next
  // frame; a removal only moves entries already passed.
  const auto count = static_cast<int64_t>(countdowns_.size());
  for (int64_t i = count - 1; i >= 0; --i) {
    if (i >= static_cast<int64_t>(countdowns_.size())) continue;
    const auto k = static_cast<size_t>(i);
    const double remaining = countdowns_[k] - dt;
    if (remaining > 0.0) {
      countdowns_[k] = remaining;
      continue;
    }
    cleared_ = false;
    const fw::Variant tag = tags_[k];
    const bool again = fire(tag);
    if (cleared_) break;
    if (again) {
      countdowns_[k] = periods_[k];
    } else {
      periods_.erase(periods_.begin() + i);
      countdowns_.erase(countdowns_.begin() + i);
      tags_.erase(tags_.begin() + i);
    }
  }
}

}  // namespace RBGLSprites
