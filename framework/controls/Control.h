#pragma once
// The common base of the framework's controls placed in windows and
// containers: a name, a place (window or enclosing container, held weakly),
// a rectangle in the holder's coordinates with edge locks, and the visible
// and enabled states. A control is owned by whoever holds its Ref; its
// window or container holds it while it is placed there.
//
// Edge locks: when the holder's size changes, a control locked left and
// right stretches, one locked right only moves, likewise top and bottom.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace fw {

class Window;

class Control : public Object, public std::enable_shared_from_this<Control> {
 public:
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  [[nodiscard]] const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // The top-level window that holds the control (through its containers);
  // nil when it is in none or the window has gone.
  [[nodiscard]] Ref<fw::Window> TrueWindow() const;
  // The container that holds the control directly; nil when it sits directly
  // on its window.
  [[nodiscard]] Ref<Control> Parent() const { return parent_.Value(); }

  [[nodiscard]] int Left() const;
  [[nodiscard]] int Top() const;
  [[nodiscard]] int Width() const;
  [[nodiscard]] int Height() const;
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);

  bool LockLeft = true;
  bool LockTop = true;
  bool LockRight = false;
  bool LockBottom = false;

  [[nodiscard]] bool Visible() const noexcept { return visible_; }
  void SetVisible(bool v);
  [[nodiscard]] bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool v);
  // False while the control's page is not the one its holder shows (page
  // and tab panels): the control is then hidden whatever Visible says.
  [[nodiscard]] bool OnShownPage() const noexcept { return onShownPage_; }
  void SetOnShownPage(bool v);

  // Asks for a repaint on a later turn of the event loop.
  virtual void Invalidate(bool eraseBackground = true);

  [[nodiscard]] QWidget* NativeWidget() const noexcept { return widget_; }

  // Follows a change of the holder's size by the edge locks.
  void HolderResized(int oldWidth, int oldHeight, int newWidth, int newHeight);

  // Holder bookkeeping, for Window and ContainerControl.
  // window: the window that holds the control directly (nullptr inside a
  // container). It detaches its controls before it goes.
  void AttachTo(QWidget* holderWidget, fw::Window* window, const WeakRef<Control>& parent);
  void Detach();

 protected:
  // Takes ownership of the widget (which must have no parent yet).
  explicit Control(QWidget* widget);
  // A plain rectangle of its own, for controls that draw nothing.
  Control();
  // After every change of the control's rectangle from code.
  virtual void GeometryChanged() {}

 private:
  std::string name_;
  QWidget* widget_;
  fw::Window* window_ = nullptr;
  WeakRef<Control> parent_;
  bool visible_ = true;
  bool enabled_ = true;
  bool onShownPage_ = true;
};

}  // namespace fw
