#include "framework/controls/Canvas.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/graphics/Picture_p.h"
#include "framework/controls/Window.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace fw {

namespace {

// The control's widget turns the toolkit's input and visibility changes
// into the canvas's events. It lives no longer than its canvas (the canvas
// deletes it), so the back pointer is valid whenever an event arrives.
class CanvasWidget final : public QWidget {
 public:
  CanvasWidget(QWidget* parent, Canvas* owner) : QWidget(parent), owner_(owner) {
    setMouseTracking(true);
  }

  Ref<Picture> backdrop;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (backdrop.IsNil()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), backdrop->Internals().Drawable());
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    owner_->Invalidate(true);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (isVisible()) owner_->Invalidate(true);
  }
 public:
  // Positions in the control's own pixels, however magnified it is shown.
  double scale = 1.0;
  [[nodiscard]] QPoint Logical(const QMouseEvent* e) const {
    return scale == 1.0 ? e->position().toPoint() : (e->position() / scale).toPoint();
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (following_) return;  // a second button while one is followed
    const QPoint p = Logical(e);
    bool follow = false;
    Canvas* owner = owner_;
    Dispatch([&] { follow = owner->MouseDown(p.x(), p.y()); });
    following_ = follow;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = Logical(e);
    Canvas* owner = owner_;
    if (following_) {
      Dispatch([&] { owner->MouseDrag(p.x(), p.y()); });
    } else if (e->buttons() == Qt::NoButton) {
      Dispatch([&] { owner->MouseMove(p.x(), p.y()); });
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!following_ || e->buttons() != Qt::NoButton) return;
    following_ = false;
    const QPoint p = Logical(e);
    Canvas* owner = owner_;
    Dispatch([&] { owner->MouseUp(p.x(), p.y()); });
  }
  void enterEvent(QEnterEvent*) override {
    Canvas* owner = owner_;
    Dispatch([&] { owner->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    Canvas* owner = owner_;
    Dispatch([&] { owner->MouseExit(); });
  }

 private:
  Canvas* owner_;
  bool following_ = false;
};

}  // namespace

struct Canvas::Impl {
  WeakRef<fw::Window> window;
  // The window deletes its child widgets when it goes first.
  QPointer<CanvasWidget> widget;
  bool opened = false;
  bool paintPending = false;
  // The unscaled size while the display scale is not 1.
  int logicalWidth = 0;
  int logicalHeight = 0;
};

Canvas::Canvas(const Ref<fw::Window>& window) : impl_(std::make_unique<Impl>()) {
  if (window.IsNil()) throw NilObjectException();
  impl_->window = window;
  impl_->widget = new CanvasWidget(window->NativeWidget(), this);
  impl_->widget->setGeometry(0, 0, 100, 100);
  impl_->widget->show();
  // Open comes from the loop, so that whoever made the canvas has set its
  // handlers (a subclass its own, the owner the rest) before it is raised.
  QTimer::singleShot(0, impl_->widget.data(), [this] { Dispatch([this] { RaiseOpen(); }); });
}

Canvas::~Canvas() { delete impl_->widget.data(); }

int Canvas::Left() const { return impl_->widget ? impl_->widget->x() : 0; }
int Canvas::Top() const { return impl_->widget ? impl_->widget->y() : 0; }
int Canvas::Width() const {
  if (!impl_->widget) return 0;
  return impl_->widget->scale == 1.0 ? impl_->widget->width() : impl_->logicalWidth;
}
int Canvas::Height() const {
  if (!impl_->widget) return 0;
  return impl_->widget->scale == 1.0 ? impl_->widget->height() : impl_->logicalHeight;
}

void Canvas::SetBounds(int left, int top, int width, int height) {
  CanvasWidget* w = impl_->widget;
  if (!w) return;
  width = std::max(0, width);
  height = std::max(0, height);
  if (w->scale == 1.0) {
    w->setGeometry(left, top, width, height);
    return;
  }
  impl_->logicalWidth = width;
  impl_->logicalHeight = height;
  // The frame size a GL surface on the control keeps (read by GLSurface).
  w->setProperty("fwLogicalSize", QSize(width, height));
  w->setGeometry(left, top, static_cast<int>(width * w->scale + 0.5), static_cast<int>(height * w->scale + 0.5));
}

void Canvas::SetDisplayScale(double scale) {
  CanvasWidget* w = impl_->widget;
  if (!w || !(scale > 0) || scale == w->scale) return;
  const int left = Left(), top = Top(), width = Width(), height = Height();
  w->scale = scale;
  if (scale == 1.0) w->setProperty("fwLogicalSize", QVariant());
  SetBounds(left, top, width, height);
}

double Canvas::DisplayScale() const noexcept { return impl_->widget ? impl_->widget->scale : 1.0; }
void Canvas::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void Canvas::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void Canvas::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void Canvas::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

bool Canvas::Visible() const { return impl_->widget && !impl_->widget->isHidden(); }
void Canvas::SetVisible(bool visible) {
  if (impl_->widget) impl_->widget->setVisible(visible);
}

Ref<Picture> Canvas::Backdrop() const { return impl_->widget ? impl_->widget->backdrop : nullptr; }

void Canvas::SetBackdrop(const Ref<Picture>& picture) {
  if (!impl_->widget) return;
  impl_->widget->backdrop = picture;
  impl_->widget->update();
  Invalidate(true);
}

void Canvas::Invalidate(bool) {
  if (!impl_->widget || impl_->paintPending) return;
  impl_->paintPending = true;
  QTimer::singleShot(0, impl_->widget.data(), [this] {
    impl_->paintPending = false;
    Dispatch([this] {
      RaiseOpen();
      Paint();
    });
  });
}

void Canvas::Refresh(bool) {
  RaiseOpen();
  Paint();
}

void Canvas::RaiseOpen() {
  if (impl_->opened) return;
  impl_->opened = true;
  Open();
}

bool Canvas::IsOpen() const noexcept { return impl_->opened; }

Ref<fw::Window> Canvas::Window() const {
  if (!impl_->widget) return nullptr;
  return impl_->window.Value();
}

QWidget* Canvas::NativeWidget() const { return impl_->widget.data(); }

}  // namespace fw
