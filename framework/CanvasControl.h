#pragma once
// A canvas placed as a control in a window or container: the program draws
// it in Paint through a Graphics of the control's size (over the window's
// background colour), and hears the mouse and the activation of its
// window. A press answered True in MouseDown is followed: MouseDrag while
// the button is held, MouseUp at the release (also outside the control).

#include "framework/Control.h"
#include "framework/Event.h"
#include "framework/Graphics.h"

#include <memory>

namespace fw {

class CanvasControl : public Control {
 public:
  CanvasControl();
  ~CanvasControl() override;

  // The device pixels per point of the screen the control is on (1, 1.5,
  // 2...).
  [[nodiscard]] double ScaleFactor() const;
  // Raises Open now unless it was raised already; otherwise it comes when
  // the control is first shown.
  void RaiseOpen();
  // Paints into a picture of the control's size now and returns it (for
  // tests and snapshots).
  [[nodiscard]] Ref<Picture> PaintToPicture();

  Event<void()> Open;
  Event<void(Graphics& g)> Paint;
  Event<bool(int x, int y)> MouseDown;
  Event<void(int x, int y)> MouseUp;
  Event<void(int x, int y)> MouseDrag;
  Event<void(int x, int y)> MouseMove;
  Event<void()> MouseEnter;
  Event<void()> MouseExit;
  Event<void()> Activate;
  Event<void()> Deactivate;

  struct Impl;

 private:
  friend struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
