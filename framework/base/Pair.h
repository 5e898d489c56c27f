#pragma once
// The framework's Pair: two values held together, such as a name and its
// value in an option list. An object, so that a Variant can hold it.

#include "framework/base/Variant.h"

#include <utility>

namespace fw {

class Pair final : public Object {
 public:
  Pair(Variant left, Variant right) : left_(std::move(left)), right_(std::move(right)) {}

  [[nodiscard]] const Variant& Left() const noexcept { return left_; }
  [[nodiscard]] const Variant& Right() const noexcept { return right_; }

 private:
  Variant left_;
  Variant right_;
};

}  // namespace fw
