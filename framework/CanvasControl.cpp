/*
 * Turns a Qt widget's paint, mouse, show and activation events into the events a program handles.
 * The widget keeps a raw pointer back to its control, set in the constructor and cleared in the
 * destructor, and its handlers test it before use. Painting goes through an off-screen picture,
 * which is then drawn onto the widget.
 */
#include "framework/CanvasControl.h"

#include "framework/Picture.h"
#include "framework/Picture_p.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace fw {

class CanvasView final : public QWidget {
 public:
  CanvasControl* owner = nullptr;
  bool opened = false;
  // Holds MouseDown's answer to the latest press until a release; a press answered false gets
  // neither MouseDrag nor MouseUp.
  bool following = false;

  CanvasView() { setMouseTracking(true); }

  void paintEvent(QPaintEvent*) override {
    if (!owner) return;
    Ref<Picture> pic = owner->PaintToPicture();
    QPainter p(this);
    p.drawImage(0, 0, pic->Internals().Drawable());
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!owner) return;
    const QPoint pt = e->position().toPoint();
    following = owner->MouseDown(pt.x(), pt.y());
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!owner) return;
    const QPoint pt = e->position().toPoint();
    if (following && (e->buttons() & Qt::LeftButton)) {
      owner->MouseDrag(pt.x(), pt.y());
    } else if (!(e->buttons() & Qt::LeftButton)) {
      // With the left button held after a refused press neither branch runs, so that move is
      // dropped.
      owner->MouseMove(pt.x(), pt.y());
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!owner || !following) return;
    following = false;
    const QPoint pt = e->position().toPoint();
    owner->MouseUp(pt.x(), pt.y());
  }
  void enterEvent(QEnterEvent*) override {
    if (owner) owner->MouseEnter();
  }
  void leaveEvent(QEvent*) override {
    if (owner) owner->MouseExit();
  }
  void showEvent(QShowEvent*) override {
    if (owner) owner->RaiseOpen();
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (owner && e->type() == QEvent::ActivationChange) {
      // The same change type arrives for gaining and losing activation, so the window's present
      // state picks the event.
      if (isActiveWindow()) {
        owner->Activate();
      } else {
        owner->Deactivate();
      }
    }
  }
};

struct CanvasControl::Impl {
  CanvasView* view = nullptr;
};

CanvasControl::CanvasControl() : Control(new CanvasView), impl_(std::make_unique<Impl>()) {
  impl_->view = static_cast<CanvasView*>(NativeWidget());
  impl_->view->owner = this;
}

CanvasControl::~CanvasControl() { impl_->view->owner = nullptr; }

double CanvasControl::ScaleFactor() const { return impl_->view->devicePixelRatioF(); }

void CanvasControl::RaiseOpen() {
  if (impl_->view->opened) return;
  // Set before Open runs, so a handler that calls RaiseOpen again does not raise it twice.
  impl_->view->opened = true;
  Open();
}

Ref<Picture> CanvasControl::PaintToPicture() {
  // Each side is at least one pixel: a 0 by 40 control paints into a 1 by 40 picture.
  auto pic = New<Picture>(std::max(1, Width()), std::max(1, Height()), 32);
  pic->Internals().image->fill(impl_->view->palette().color(QPalette::Window));
  Paint(*pic->Graphics());
  return pic;
}

}  // namespace fw
