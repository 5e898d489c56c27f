/*
 * Turns the toolkit's events on one widget into the control's own events and draws the control by
 * way of an offscreen picture. The view reaches its control through a back pointer, and a null
 * pointer silences its handlers. A paint event asks the control for a fresh picture, which raises
 * Paint on it, and then copies the result to the screen. The opened and following flags live in
 * the view and carry state from one event to the next.
 */
#include "framework/controls/CanvasControl.h"

#include "framework/graphics/Picture.h"
#include "framework/graphics/Picture_p.h"
#include "framework/controls/TextEditView_p.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace fw {

class CanvasView final : public QWidget {
 public:
  CanvasControl* owner = nullptr;
  bool opened = false;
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
    // The answer replaces any earlier follow, so a second press answered False ends a drag in
    // progress.
    following = owner->MouseDown(pt.x(), pt.y());
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The toolkit sends the second press of a double click as this event.
    mousePressEvent(e);
    if (!owner) return;
    const QPoint pt = e->position().toPoint();
    owner->DoubleClick(pt.x(), pt.y());
  }
  void keyPressEvent(QKeyEvent* e) override {
    const std::string key = owner ? detail::TypedKey(e) : std::string();
    // An empty key, or one the handler does not consume, goes on to the toolkit's default
    // handling.
    if (!key.empty() && owner->KeyDown(key)) {
      e->accept();
      return;
    }
    QWidget::keyPressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!owner) return;
    const QPoint pt = e->position().toPoint();
    // A press answered False leaves a gap: while the left button stays down neither MouseDrag nor
    // MouseMove is raised, and MouseMove resumes once it is up.
    if (following && (e->buttons() & Qt::LeftButton)) {
      owner->MouseDrag(pt.x(), pt.y());
    } else if (!(e->buttons() & Qt::LeftButton)) {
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

// The members are destroyed before the Control base, so events the view still receives after this
// point must find no owner.
CanvasControl::~CanvasControl() { impl_->view->owner = nullptr; }

double CanvasControl::ScaleFactor() const { return impl_->view->devicePixelRatioF(); }

void CanvasControl::RaiseOpen() {
  if (impl_->view->opened) return;
  // Set before the event is raised, so a handler that calls RaiseOpen does not raise Open again.
  impl_->view->opened = true;
  Open();
}

Ref<Picture> CanvasControl::PaintToPicture() {
  // A picture needs at least one pixel each way: a control 0 wide and 20 high is painted into 1 x
  // 20.
  auto pic = New<Picture>(std::max(1, Width()), std::max(1, Height()), 32);
  pic->Internals().image->fill(impl_->view->palette().color(QPalette::Window));
  Paint(*pic->Graphics());
  return pic;
}

// Unlike update(), repaint() runs paintEvent before it returns; a hidden view paints nothing.
void CanvasControl::Refresh(bool /*eraseBackground*/) { impl_->view->repaint(); }

bool CanvasControl::Active() const { return impl_->view->isActiveWindow(); }

bool CanvasControl::AllowFocus() const { return impl_->view->focusPolicy() != Qt::NoFocus; }

void CanvasControl::SetAllowFocus(bool value) { impl_->view->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

void CanvasControl::SetMouseCursor(Cursor cursor) {
  cursor_ = cursor;
  switch (cursor) {
    // Drops the view's own pointer, so the parent's shows again.
    case Cursor::Standard: impl_->view->unsetCursor(); break;
    case Cursor::SplitterNorthSouth: impl_->view->setCursor(Qt::SplitVCursor); break;
    case Cursor::SplitterEastWest: impl_->view->setCursor(Qt::SplitHCursor); break;
  }
}

}  // namespace fw
