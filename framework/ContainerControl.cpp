/*
 * Holds child controls inside a Qt widget and passes opening and activation down to nested
 * containers. AddControl gives a child its parent widget and a weak link back here; the destructor
 * detaches it. Resizes start at the widget and reach the children before this container's own
 * events.
 */
#include "framework/ContainerControl.h"

#include "framework/Application.h"
#include "framework/Window.h"

#include <QResizeEvent>
#include <QWidget>

namespace fw {

namespace {

class ContainerWidget final : public QWidget {
 public:
  ContainerControl* owner = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (!owner) return;
    // Qt's old size is invalid on a first resize, so the new one stands in: a first 300 by 200 is
    // reported as unchanged.
    const QSize old = e->oldSize().isValid() ? e->oldSize() : e->size();
    owner->ContentResized(old.width(), old.height(), e->size().width(), e->size().height());
  }
};

}  // namespace

ContainerControl::ContainerControl() : Control(new ContainerWidget) {
  static_cast<ContainerWidget*>(NativeWidget())->owner = this;
}

ContainerControl::~ContainerControl() {
  // Cleared before the detaching, so a late resize cannot call into a container being destroyed.
  static_cast<ContainerWidget*>(NativeWidget())->owner = nullptr;
  for (const Ref<Control>& c : controls_) c->Detach();
}

Ref<Control> ContainerControl::ControlAt(int index) const {
  if (index < 0 || index >= ControlCount()) throw OutOfBoundsException();
  return controls_[static_cast<size_t>(index)];
}

Ref<Control> ContainerControl::ControlByName(std::string_view name) const {
  // Where names repeat, the control added first wins.
  for (const Ref<Control>& c : controls_)
    if (c->Name() == name) return c;
  return nullptr;
}

void ContainerControl::AddControl(const Ref<Control>& control) {
  if (control.IsNil()) throw NilObjectException("No control to add");
  // The weak link needs a shared owner to exist already, so a call from a constructor would pass a
  // nil holder.
  control->AttachTo(NativeWidget(), nullptr, WeakRef<Control>(Ref<Control>(weak_from_this().lock())));
  controls_.push_back(control);
}

void ContainerControl::RaiseOpen() {
  if (open_) return;
  open_ = true;
  // The loop walks a copy because a handler may add controls, which could invalidate iterators
  // into the list. Nested containers open before this one.
  auto controls = controls_;
  for (const Ref<Control>& c : controls)
    if (auto inner = c.As<ContainerControl>()) inner->RaiseOpen();
  Open();
}
void ContainerControl::RaiseActivate() {
  auto controls = controls_;
  for (const Ref<Control>& c : controls)
    if (auto inner = c.As<ContainerControl>()) inner->RaiseActivate();
  Activate();
}
void ContainerControl::RaiseDeactivate() {
  auto controls = controls_;
  for (const Ref<Control>& c : controls)
    if (auto inner = c.As<ContainerControl>()) inner->RaiseDeactivate();
  Deactivate();
}

void ContainerControl::ContentResized(int oldWidth, int oldHeight, int newWidth, int newHeight) {
  for (const Ref<Control>& c : controls_) c->HolderResized(oldWidth, oldHeight, newWidth, newHeight);
  Dispatch([this] {
    Resizing();
    Resized();
  });
}

}  // namespace fw
