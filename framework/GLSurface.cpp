#include "framework/GLSurface.h"

#include "framework/Application.h"
#include "framework/Canvas.h"
#include "framework/Exceptions.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointer>
#include <QSurfaceFormat>

#include <algorithm>
#include <utility>

namespace fw {

namespace {

uint64_t gNextId = 1;
std::function<void()> gForeignCurrent;

void NotifyForeignCurrent() {
  if (!gForeignCurrent) return;
  auto keep = gForeignCurrent;
  Dispatch(keep);
}

QSurfaceFormat MakeFormat(const GLSurface::Format& f, bool withSamples) {
  QSurfaceFormat fmt;
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  // GL 1.x immediate mode needs the compatibility profile.
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setVersion(2, 1);
  fmt.setDepthBufferSize(std::max(0, f.depthBits));
  fmt.setStencilBufferSize(std::max(0, f.stencilBits));
  fmt.setSwapBehavior(QSurfaceFormat::SingleBuffer);
  if (withSamples && f.samples > 0) fmt.setSamples(f.samples);
  return fmt;
}

// Paint, expose and resize events are where the toolkit makes its own
// contexts current (to paint a GL widget, to compose a window, to rebuild
// a framebuffer). Seeing them first lets the program forget its record of
// the current surface before that happens.
class ForeignCurrentWatch final : public QObject {
 public:
  static void Install() {
    static ForeignCurrentWatch* watch = nullptr;
    if (watch || !QCoreApplication::instance()) return;
    watch = new ForeignCurrentWatch();
    QCoreApplication::instance()->installEventFilter(watch);
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Paint:
      case QEvent::UpdateRequest:
      case QEvent::Expose:
      case QEvent::Resize:
        NotifyForeignCurrent();
        break;
      default:
        break;
    }
    return QObject::eventFilter(obj, e);
  }
};

// A GL widget that keeps its framebuffer between frames and covers its
// parent (the canvas or the window's content) whatever the parent's size.
class SurfaceWidget final : public QOpenGLWidget {
 public:
  SurfaceWidget(QWidget* parent, const QSurfaceFormat& fmt) : QOpenGLWidget(parent) {
    setFormat(fmt);
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Mouse input belongs to the canvas or window underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    show();
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (obj == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QOpenGLWidget::eventFilter(obj, e);
  }
  void initializeGL() override { NotifyForeignCurrent(); }
  void resizeGL(int, int) override { NotifyForeignCurrent(); }
  // The program draws outside the paint cycle; painting only shows the
  // framebuffer, which PartialUpdate keeps as it was.
  void paintGL() override { NotifyForeignCurrent(); }
};

}  // namespace

struct GLSurface::Impl {
  uint64_t id = 0;
  // On-screen: the GL widget (owned by its parent widget, which may go first).
  QPointer<SurfaceWidget> widget;
  // Offscreen.
  std::unique_ptr<QOffscreenSurface> offscreen;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;

  [[nodiscard]] QOpenGLContext* Context() const {
    if (context) return context.get();
    return widget ? widget->context() : nullptr;
  }
};

GLSurface::GLSurface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->id = gNextId++;
}

GLSurface::~GLSurface() {
  // Releasing makes this surface's context current behind the caller's back.
  NotifyForeignCurrent();
  if (impl_->context) {
    // Framebuffer objects are released in their own context.
    if (impl_->context->makeCurrent(impl_->offscreen.get())) {
      impl_->fbo.reset();
      impl_->context->doneCurrent();
    }
    impl_->fbo.reset();
    impl_->context.reset();
    impl_->offscreen.reset();
  }
  delete impl_->widget.data();
}

namespace {

Ref<GLSurface> OnWidget(QWidget* parent, const GLSurface::Format& format) {
  ForeignCurrentWatch::Install();
  auto impl = std::make_unique<GLSurface::Impl>();
  impl->widget = new SurfaceWidget(parent, MakeFormat(format, true));
  return New<GLSurface>(std::move(impl));
}

}  // namespace

Ref<GLSurface> GLSurface::OnCanvas(const Ref<Canvas>& canvas, const Format& format) {
  if (canvas.IsNil() || canvas->Window().IsNil() || !canvas->NativeWidget())
    throw NilObjectException();
  return OnWidget(canvas->NativeWidget(), format);
}

Ref<GLSurface> GLSurface::OnWindow(const Ref<Window>& window, const Format& format) {
  if (window.IsNil()) throw NilObjectException();
  return OnWidget(window->NativeWidget(), format);
}

Ref<GLSurface> GLSurface::Offscreen(int width, int height, const Format& format) {
  auto impl = std::make_unique<Impl>();
  const QSurfaceFormat fmt = MakeFormat(format, false);
  impl->offscreen = std::make_unique<QOffscreenSurface>();
  impl->offscreen->setFormat(fmt);
  impl->offscreen->create();
  impl->context = std::make_unique<QOpenGLContext>();
  impl->context->setFormat(fmt);
  if (!impl->context->create() || !impl->context->makeCurrent(impl->offscreen.get()))
    throw UnsupportedOperationException("Unable to create an offscreen GL context");
  QOpenGLFramebufferObjectFormat fboFormat;
  if (format.depthBits > 0 || format.stencilBits > 0)
    fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  impl->fbo = std::make_unique<QOpenGLFramebufferObject>(std::max(1, width), std::max(1, height),
                                                         fboFormat);
  if (!impl->fbo->isValid()) {
    impl->fbo.reset();
    impl->context->doneCurrent();
    throw UnsupportedOperationException("Unable to create an offscreen framebuffer");
  }
  impl->fbo->bind();
  // GL sized the first viewport by the offscreen surface, not the framebuffer.
  impl->context->functions()->glViewport(0, 0, impl->fbo->width(), impl->fbo->height());
  return New<GLSurface>(std::move(impl));
}

uint64_t GLSurface::Id() const noexcept { return impl_->id; }

bool GLSurface::MakeCurrent() {
  if (impl_->context) {
    if (!impl_->context->makeCurrent(impl_->offscreen.get())) return false;
    return impl_->fbo->bind();
  }
  SurfaceWidget* w = impl_->widget.data();
  if (!w) return false;
  if (!w->isValid()) {
    // A window that has not been shown yet: give it its native window and
    // have the widget make its context now, so that drawing can start
    // before the window appears.
    (void)w->window()->winId();
    (void)w->grabFramebuffer();
    if (!w->isValid()) return false;
  }
  w->makeCurrent();
  return QOpenGLContext::currentContext() == w->context();
}

bool GLSurface::IsCurrent() const noexcept {
  QOpenGLContext* ctx = impl_->Context();
  return ctx && QOpenGLContext::currentContext() == ctx;
}

void GLSurface::DoneCurrent() {
  if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) ctx->doneCurrent();
}

void GLSurface::Present() {
  if (impl_->widget) impl_->widget->update();
}

int GLSurface::Width() const {
  if (impl_->fbo) return impl_->fbo->width();
  SurfaceWidget* w = impl_->widget.data();
  return w ? static_cast<int>(w->width() * w->devicePixelRatioF()) : 0;
}

int GLSurface::Height() const {
  if (impl_->fbo) return impl_->fbo->height();
  SurfaceWidget* w = impl_->widget.data();
  return w ? static_cast<int>(w->height() * w->devicePixelRatioF()) : 0;
}

void GLSurface::SetForeignCurrentHandler(std::function<void()> handler) {
  gForeignCurrent = std::move(handler);
}

}  // namespace fw
