#include "framework/controls/WindowBackground_p.h"

#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <bit>
#include <optional>

namespace fw::detail {

namespace {

constexpr char kPaneProperty[] = "fwBackgroundPane";

bool IsPane(const QObject* object) { return object && object->property(kPaneProperty).toBool(); }

// Whether the program speaks to an X server.
bool OnX();
// Makes the colour the window's background, which the X server fills it
// with; a window already mapped is filled now.
void SetXBackground(unsigned long window, const QColor& color, bool now);

// A native window that the X server fills with its background colour. The
// program never draws into it and it takes no input.
class PaneWindow final : public QWindow {
 public:
  explicit PaneWindow(const QColor& color) : color_(color) {
    setSurfaceType(QSurface::RasterSurface);
    setFlags(flags() | Qt::WindowTransparentForInput);
  }

  void SetColor(const QColor& color) {
    color_ = color;
    if (handle()) Paint(true);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
      Paint(false);
    } else if (e->type() == QEvent::Expose) {
      // The server has painted it already.
      return true;
    }
    return QWindow::event(e);
  }

 private:
  // The toolkit makes its windows with no background, which leaves whatever
  // the screen showed there before.
  void Paint(bool now) { SetXBackground(static_cast<unsigned long>(winId()), color_, now); }

  QColor color_;
};

}  // namespace

BackgroundPanes::BackgroundPanes(QWidget* content) : QObject(content), content_(content) {
  content_->installEventFilter(this);
  for (QObject* child : content_->children())
    if (child->isWidgetType() && !IsPane(child)) child->installEventFilter(this);
}

void BackgroundPanes::SetColor(const QColor& color) {
  const bool usable = color.isValid() && color.alpha() == 255 && OnX();
  color_ = usable ? color : QColor();
  if (color_.isValid())
    for (const Pane& pane : panes_)
      if (pane.window) static_cast<PaneWindow*>(pane.window.data())->SetColor(color_);
  Update();
}

bool BackgroundPanes::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_) {
    switch (event->type()) {
      case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && !updating_) child->installEventFilter(this);
        Update();
        break;
      }
      case QEvent::ChildRemoved:
      case QEvent::Resize:
        Update();
        break;
      default:
        break;
    }
  } else {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        Update();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void BackgroundPanes::Update() {
  if (updating_) return;
  updating_ = true;
  QRegion open;
  if (color_.isValid()) {
    open = content_->rect();
    for (QObject* child : content_->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w->isWindow() || IsPane(w) || !w->isVisibleTo(content_)) continue;
      open -= w->geometry();
    }
  }
  std::erase_if(panes_, [](const Pane& p) { return p.widget.isNull(); });
  std::size_t used = 0;
  for (const QRect& r : open) {
    if (used == panes_.size()) {
      auto* window = new PaneWindow(color_);
      QWidget* pane = QWidget::createWindowContainer(window, content_);
      pane->setProperty(kPaneProperty, true);
      // What the toolkit would paint here is covered by the pane.
      pane->setAttribute(Qt::WA_OpaquePaintEvent);
      // Clicks go to the content area beneath, as if no pane were there.
      pane->setAttribute(Qt::WA_TransparentForMouseEvents);
      pane->lower();
      panes_.push_back({pane, window});
    }
    QWidget* pane = panes_[used++].widget;
    pane->setGeometry(r);
    pane->show();
  }
  for (std::size_t i = used; i < panes_.size(); ++i) panes_[i].widget->hide();
  updating_ = false;
}

}  // namespace fw::detail

// Xlib's macros (None, Bool, Status, Expose, ...) clash with the toolkit's
// names, so its headers come after every use of those.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fw::detail {

namespace {

Display* XDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// The pixel of an opaque colour in the window's visual.
std::optional<unsigned long> PixelOf(Display* dpy, ::Window window, const QColor& color) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, window, &a) || !a.visual) return std::nullopt;
  const Visual* v = a.visual;
  if (v->c_class == TrueColor) {
    auto channel = [](int value, unsigned long mask) {
      if (mask == 0) return 0UL;
      const int shift = std::countr_zero(mask);
      const unsigned long top = mask >> shift;
      return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
    };
    const unsigned long colours = v->red_mask | v->green_mask | v->blue_mask;
    // The bits of a deeper visual that no colour uses are its alpha.
    const unsigned long all = a.depth >= 32 ? 0xFFFFFFFFUL : (1UL << a.depth) - 1;
    return channel(color.red(), v->red_mask) | channel(color.green(), v->green_mask) |
           channel(color.blue(), v->blue_mask) | (all & ~colours);
  }
  XColor x{};
  x.red = static_cast<unsigned short>(color.red() * 257);
  x.green = static_cast<unsigned short>(color.green() * 257);
  x.blue = static_cast<unsigned short>(color.blue() * 257);
  x.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(dpy, a.colormap, &x)) return std::nullopt;
  return x.pixel;
}

bool OnX() { return XDisplay() != nullptr; }

void SetXBackground(unsigned long window, const QColor& color, bool now) {
  Display* dpy = XDisplay();
  if (!dpy) return;
  const auto id = static_cast<::Window>(window);
  const std::optional<unsigned long> pixel = PixelOf(dpy, id, color);
  if (!pixel) return;
  XSetWindowBackground(dpy, id, *pixel);
  // A window not mapped yet is filled when it is.
  if (now) XClearWindow(dpy, id);
  XFlush(dpy);
}

}  // namespace

}  // namespace fw::detail
