/*
 * Places a plain child widget in a window and forwards geometry and visibility to it. Either the
 * Canvas or the parent window may destroy that widget, so access goes through a pointer that turns
 * null with it; getters then give 0, false or nil and setters do nothing.
 */
#include "framework/Canvas.h"

#include "framework/Exceptions.h"
#include "framework/Window.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace fw {

struct Canvas::Impl {
  WeakRef<fw::Window> window;
  // The window deletes its child widgets when it goes first.
  QPointer<QWidget> widget;
};

Canvas::Canvas(const Ref<fw::Window>& window) : impl_(std::make_unique<Impl>()) {
  if (window.IsNil()) throw NilObjectException();
  impl_->window = window;
  impl_->widget = new QWidget(window->NativeWidget());
  impl_->widget->setGeometry(0, 0, 100, 100);
  impl_->widget->show();
}

// After the window has deleted the widget this deletes null, which is harmless.
Canvas::~Canvas() { delete impl_->widget.data(); }

int Canvas::Left() const { return impl_->widget ? impl_->widget->x() : 0; }
int Canvas::Top() const { return impl_->widget ? impl_->widget->y() : 0; }
int Canvas::Width() const { return impl_->widget ? impl_->widget->width() : 0; }
int Canvas::Height() const { return impl_->widget ? impl_->widget->height() : 0; }

void Canvas::SetBounds(int left, int top, int width, int height) {
  if (impl_->widget) impl_->widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// isHidden, unlike isVisible, does not report a widget as hidden merely because its window is not
// shown yet.
bool Canvas::Visible() const { return impl_->widget && !impl_->widget->isHidden(); }
void Canvas::SetVisible(bool visible) {
  if (impl_->widget) impl_->widget->setVisible(visible);
}

Ref<fw::Window> Canvas::Window() const {
  if (!impl_->widget) return nullptr;
  return impl_->window.Value();
}

QWidget* Canvas::NativeWidget() const { return impl_->widget.data(); }

}  // namespace fw
