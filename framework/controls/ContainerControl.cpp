/*
 * Ties a container's widget and its list of controls together. A size change arrives from the
 * widget's resize event, or from GeometryChanged while the widget is hidden, and both end in
 * ContentSized, which moves the held controls by their edge locks and then raises the events.
 * Open, Activate and Deactivate run through nested containers first, so an inner container has its
 * event before the outer one.
 */
#include "framework/controls/ContainerControl.h"

#include "framework/system/Application.h"
#include "framework/controls/Window.h"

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
    if (owner) owner->ContentSized(e->size().width(), e->size().height());
  }
};

}  // namespace

ContainerControl::ContainerControl() : Control(new ContainerWidget) {
  static_cast<ContainerWidget*>(NativeWidget())->owner = this;
}

ContainerControl::~ContainerControl() {
  static_cast<ContainerWidget*>(NativeWidget())->owner = nullptr;
  // Without a parent the controls' widgets survive the deletion of this container's widget in the
  // base destructor; each belongs to its own Control.
  for (const Ref<Control>& c : controls_) c->Detach();
}

Ref<Control> ContainerControl::ControlAt(int index) const {
  if (index < 0 || index >= ControlCount()) throw OutOfBoundsException();
  return controls_[static_cast<size_t>(index)];
}

Ref<Control> ContainerControl::ControlByName(std::string_view name) const {
  for (const Ref<Control>& c : controls_)
    if (c->Name() == name) return c;
  return nullptr;
}

void ContainerControl::AddControl(const Ref<Control>& control) {
  if (control.IsNil()) throw NilObjectException("No control to add");
  // The window stays nullptr here: TrueWindow finds it by climbing through the parent.
  control->AttachTo(NativeWidget(), nullptr, WeakRef<Control>(Ref<Control>(weak_from_this().lock())));
  controls_.push_back(control);
}

void ContainerControl::RaiseOpen() {
  if (open_) return;
  // Set before any handler runs, so a handler that calls RaiseOpen again returns at once.
  open_ = true;
  // A copy, since a handler may add controls and so reallocate the list during the loop.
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

void ContainerControl::GeometryChanged() {
  // A hidden container gets no resize events until it shows; its controls
  // follow the new size now all the same.
  if (!NativeWidget()->isVisible()) ContentSized(Width(), Height());
}

void ContainerControl::ContentSized(int width, int height) {
  // The first size is only the baseline the controls were laid out for. After 200 by 100, a report
  // of 260 by 100 passes on a growth of 60 by 0.
  if (lastWidth_ < 0) {
    lastWidth_ = width;
    lastHeight_ = height;
    return;
  }
  // The same size can be told twice, by GeometryChanged and by a later resize event; the second
  // must not move anything.
  if (width == lastWidth_ && height == lastHeight_) return;
  const int oldWidth = lastWidth_;
  const int oldHeight = lastHeight_;
  lastWidth_ = width;
  lastHeight_ = height;
  auto controls = controls_;
  for (const Ref<Control>& c : controls) c->HolderResized(oldWidth, oldHeight, width, height);
  Dispatch([this] {
    Resizing();
    Resized();
  });
}

}  // namespace fw
