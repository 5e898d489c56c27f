#pragma once
// A container control: a form laid out once and placed in a window (or in
// another container) as one control. It holds its own controls, in the order
// they were added, and moves and stretches them by their edge locks when its
// size changes.
//
// Open is raised once (RaiseOpen, or when its window opens); Activate and
// Deactivate follow its window's activation.

#include "framework/controls/Control.h"

#include <string_view>
#include <vector>

namespace fw {

class ContainerControl : public Control {
 public:
  ContainerControl();
  ~ContainerControl() override;

  [[nodiscard]] int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
  [[nodiscard]] Ref<Control> ControlAt(int index) const;
  [[nodiscard]] Ref<Control> ControlByName(std::string_view name) const;
  // Places the control in the container. Nil: NilObjectException.
  void AddControl(const Ref<Control>& control);

  void RaiseOpen();
  [[nodiscard]] bool IsOpen() const noexcept { return open_; }
  // Told by the window when its activation changes.
  void RaiseActivate();
  void RaiseDeactivate();

  Event<void()> Open;
  Event<void()> Activate;
  Event<void()> Deactivate;
  Event<void()> Resized;
  Event<void()> Resizing;

  // For the toolkit side: the container took this size.
  void ContentSized(int width, int height);

 protected:
  void GeometryChanged() override;

 private:
  int lastWidth_ = -1;
  int lastHeight_ = -1;
  std::vector<Ref<Control>> controls_;
  bool open_ = false;
};

}  // namespace fw
