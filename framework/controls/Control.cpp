/*
 * Wraps one toolkit widget, which the control owns, and keeps its rectangle, its visibility and
 * its place in a holder. The rectangle lives in the widget alone, and each setter calls
 * GeometryChanged afterwards so that a subclass can follow. A holder calls AttachTo to place the
 * control, HolderResized when its own size changes, and Detach before its widget goes.
 */
#include "framework/controls/Control.h"

#include "framework/controls/Window.h"

#include <QWidget>

namespace fw {

Control::Control(QWidget* widget) : widget_(widget) {}
Control::Control() : widget_(new QWidget) {}

// The toolkit deletes child widgets with their parent, so controls placed inside must be detached
// before this runs.
Control::~Control() { delete widget_; }

Ref<fw::Window> Control::TrueWindow() const {
  if (Ref<Control> parent = parent_.Value()) return parent->TrueWindow();
  // Asked lazily: a window adds its controls while it is being made, before
  // it can hand out references to itself.
  return window_ ? window_->Self() : nullptr;
}

int Control::Left() const { return widget_->x(); }
int Control::Top() const { return widget_->y(); }
int Control::Width() const { return widget_->width(); }
int Control::Height() const { return widget_->height(); }
void Control::SetLeft(int v) {
  widget_->move(v, widget_->y());
  GeometryChanged();
}
void Control::SetTop(int v) {
  widget_->move(widget_->x(), v);
  GeometryChanged();
}
void Control::SetWidth(int v) {
  widget_->resize(std::max(0, v), widget_->height());
  GeometryChanged();
}
void Control::SetHeight(int v) {
  widget_->resize(widget_->width(), std::max(0, v));
  GeometryChanged();
}
void Control::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
  GeometryChanged();
}

void Control::SetVisible(bool v) {
  visible_ = v;
  // Both flags must hold. A control made visible on a page that is not shown stays hidden until
  // SetOnShownPage(true).
  widget_->setVisible(visible_ && onShownPage_);
}

void Control::SetOnShownPage(bool v) {
  onShownPage_ = v;
  widget_->setVisible(visible_ && onShownPage_);
}

void Control::SetEnabled(bool v) {
  enabled_ = v;
  widget_->setEnabled(v);
}

void Control::Invalidate(bool /*eraseBackground*/) { widget_->update(); }

void Control::HolderResized(int oldWidth, int oldHeight, int newWidth, int newHeight) {
  const int dw = newWidth - oldWidth;
  const int dh = newHeight - oldHeight;
  if (dw == 0 && dh == 0) return;
  int left = Left();
  int top = Top();
  int width = Width();
  int height = Height();
  // With the holder going from 300 to 340 wide, dw is 40: a control at 10, 100 wide, becomes 140
  // wide when locked on both sides, or moves to 50 when locked right only.
  if (LockRight) {
    if (LockLeft) {
      width += dw;
    } else {
      left += dw;
    }
  }
  if (LockBottom) {
    if (LockTop) {
      height += dh;
    } else {
      top += dh;
    }
  }
  SetBounds(left, top, width, height);
}

void Control::AttachTo(QWidget* holderWidget, fw::Window* window, const WeakRef<Control>& parent) {
  // Changing the parent moves the widget to 0, 0 and hides it, so the rectangle is saved and put
  // back here and the visibility is set again below.
  const QRect g = widget_->geometry();
  widget_->setParent(holderWidget);
  widget_->setGeometry(g);
  window_ = window;
  parent_ = parent;
  widget_->setVisible(visible_ && onShownPage_);
}

void Control::Detach() {
  widget_->setParent(nullptr);
  window_ = nullptr;
  parent_.Reset();
}

}  // namespace fw
