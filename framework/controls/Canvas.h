#pragma once
// A canvas control: a rectangle of a window that the program draws into
// itself. Other controls and the GL surfaces build on it. The canvas holds
// its window weakly; when the window goes, the canvas reports no window and
// a zero size.
//
// Events come from the event loop in the framework's order: Open once,
// before the first Paint (on the loop's next turn after the canvas was
// made, or at once through RaiseOpen); Paint whenever the control needs
// repainting (shown, resized, Invalidate); the mouse events while the
// pointer is over the control, or while a button pressed there is held.
// Whatever a handler throws goes to the application's UnhandledException
// (see Dispatch); Refresh raises Paint at once, in the caller's call stack.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"

#include <memory>

class QWidget;

namespace fw {

class Picture;
class Window;

class Canvas {
 public:
  // Places the canvas in the window's content area at (0, 0), 100 x 100.
  // A nil window raises NilObjectException.
  explicit Canvas(const Ref<fw::Window>& window);
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Position in the window's content area and size, in pixels.
  [[nodiscard]] int Left() const;
  [[nodiscard]] int Top() const;
  [[nodiscard]] int Width() const;
  [[nodiscard]] int Height() const;
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);

  // Shows the content magnified scale times (letterboxing a fixed-size
  // playfield on a larger screen): the control covers Width x Height times
  // scale pixels of its window from (Left, Top), while Width, Height and
  // the mouse positions of its events stay in its own unscaled pixels, and
  // a GL surface on it keeps frames of Width x Height. 1 is plain.
  void SetDisplayScale(double scale);
  [[nodiscard]] double DisplayScale() const noexcept;

  [[nodiscard]] bool Visible() const;
  void SetVisible(bool visible);

  // A picture shown under whatever the program draws; nil for none.
  [[nodiscard]] Ref<Picture> Backdrop() const;
  void SetBackdrop(const Ref<Picture>& picture);

  // Asks for a repaint: Paint is raised on a later turn of the event loop.
  // Requests made before that turn are joined into one.
  void Invalidate(bool eraseBackground = true);
  // Repaints now: raises Paint before returning.
  virtual void Refresh(bool eraseBackground = true);

  // Raises Open now unless it was raised already. The event loop does it by
  // itself on its next turn; callers that need the control open at once
  // (before the loop runs) use this.
  void RaiseOpen();
  [[nodiscard]] bool IsOpen() const noexcept;

  // The window the canvas is in; nil once the window has gone.
  [[nodiscard]] Ref<fw::Window> Window() const;

  // The toolkit widget, for framework classes that attach to the canvas;
  // nullptr once the window has gone.
  [[nodiscard]] QWidget* NativeWidget() const;

  // Once, before the first Paint.
  Event<void()> Open;
  // The control needs repainting.
  Event<void()> Paint;
  // Mouse positions are in the control's coordinates. A press answered True
  // makes the control follow the button: MouseDrag while it moves, MouseUp
  // when it is released (also outside the control).
  Event<bool(int x, int y)> MouseDown;
  Event<void(int x, int y)> MouseUp;
  Event<void(int x, int y)> MouseDrag;
  Event<void(int x, int y)> MouseMove;
  Event<void()> MouseEnter;
  Event<void()> MouseExit;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
