#pragma once
// A canvas placed as a control in a window or container: the program draws
// it in Paint through a Graphics of the control's size (over the window's
// background colour), and hears the mouse and the activation of its
// window. A press answered True in MouseDown is followed: MouseDrag while
// the button is held, MouseUp at the release (also outside the control).
// A second press soon after the first comes as a press and then DoubleClick.
// With AllowFocus the canvas takes the keyboard focus (click or Tab) and
// hears typed keys in KeyDown (True consumes the key).

#include "framework/controls/Control.h"
#include "framework/base/Event.h"
#include "framework/graphics/Graphics.h"

#include <memory>
#include <string>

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
  // Repaints now, before returning (Invalidate waits for the event loop).
  virtual void Refresh(bool eraseBackground = true);
  // The control's window is the active window.
  [[nodiscard]] virtual bool Active() const;

  [[nodiscard]] bool AllowFocus() const;
  void SetAllowFocus(bool value);

  // The pointer shown over the control.
  enum class Cursor { Standard, SplitterNorthSouth, SplitterEastWest };
  [[nodiscard]] Cursor MouseCursor() const noexcept { return cursor_; }
  void SetMouseCursor(Cursor cursor);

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
  Event<bool(const std::string& key)> KeyDown;
  Event<void(int x, int y)> DoubleClick;

  struct Impl;

 private:
  friend struct Impl;
  std::unique_ptr<Impl> impl_;
  Cursor cursor_ = Cursor::Standard;
};

}  // namespace fw
