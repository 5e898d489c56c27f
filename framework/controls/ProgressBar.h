#pragma once
// A horizontal progress bar. Value is a Double, Maximum an Integer; a
// maximum of 0 shows the busy (indeterminate) bar. A value above the
// maximum shows as full.

#include "framework/controls/Control.h"

#include <cstdint>

namespace fw {

class ProgressBar final : public Control {
 public:
  ProgressBar();
  ~ProgressBar() override;

  [[nodiscard]] double Value() const noexcept { return value_; }
  void SetValue(double value);
  [[nodiscard]] int64_t Maximum() const noexcept { return maximum_; }
  void SetMaximum(int64_t maximum);

 private:
  void Apply();
  double value_ = 0;
  int64_t maximum_ = 100;
};

// A thin line that separates groups of controls.
class Separator final : public Control {
 public:
  Separator();
  ~Separator() override;
};

// A small turning wheel that says "working" while it is visible.
class ProgressWheel final : public Control {
 public:
  ProgressWheel();
  ~ProgressWheel() override;
};

}  // namespace fw
