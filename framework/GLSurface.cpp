#include "framework/GLSurface.h"

#include "framework/Application.h"
#include "framework/Canvas.h"
#include "framework/Exceptions.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>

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

QSurfaceFormat MakeFormat() {
  QSurfaceFormat fmt;
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  // GL 1.x immediate mode needs the compatibility profile.
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setVersion(2, 1);
  // The program draws into a framebuffer object that carries the depth,
  // stencil and samples asked for; the window only receives finished frames.
  fmt.setDepthBufferSize(0);
  fmt.setStencilBufferSize(0);
  fmt.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  // The frame clock paces the frames. A swap that waited for the display
  // would block the event loop and beat against the clock.
  fmt.setSwapInterval(0);
  return fmt;
}

// The frame's storage: what the program draws into, kept between frames.
// A multisampled frame draws into multisampled buffers and is resolved into
// a plain colour texture when shown (a window's buffer takes no resolve of
// another format).
class Framebuffer final {
 public:
  // With the owning context current. Nullptr when GL refuses the buffers.
  static std::unique_ptr<Framebuffer> Make(QOpenGLContext* context, QSize size, const GLSurface::Format& format) {
    std::unique_ptr<Framebuffer> fb(new Framebuffer(context, size));
    return fb->Build(format) ? std::move(fb) : nullptr;
  }
  ~Framebuffer() {
    // Without its context current there is nothing to release: the context
    // is going, and its objects with it.
    if (QOpenGLContext::currentContext() != context_) return;
    auto* f = context_->functions();
    f->glDeleteFramebuffers(1, &draw_);
    if (resolve_ != draw_) f->glDeleteFramebuffers(1, &resolve_);
    f->glDeleteTextures(1, &texture_);
    f->glDeleteRenderbuffers(1, &colour_);
    f->glDeleteRenderbuffers(1, &depthStencil_);
  }
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  [[nodiscard]] QSize Size() const noexcept { return size_; }
  [[nodiscard]] int Width() const noexcept { return size_.width(); }
  [[nodiscard]] int Height() const noexcept { return size_.height(); }

  bool Bind() {
    context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, draw_);
    return true;
  }

  // Copies the frame into the default framebuffer of the context's current
  // surface, its top left at (0, surfaceHeight - 1) in GL's rows from the
  // bottom. Leaves the default framebuffer bound.
  void CopyToSurface(int surfaceHeight) {
    auto* f = context_->functions();
    auto* x = context_->extraFunctions();
    const int w = size_.width();
    const int h = size_.height();
    if (resolve_ != draw_) {
      f->glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
      f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_);
      x->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->defaultFramebufferObject());
    const int top = surfaceHeight - h;
    x->glBlitFramebuffer(0, 0, w, h, 0, top, w, top + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
  }

 private:
  Framebuffer(QOpenGLContext* context, QSize size) : context_(context), size_(size) {}

  bool Build(const GLSurface::Format& format) {
    auto* f = context_->functions();
    auto* x = context_->extraFunctions();
    const int w = size_.width();
    const int h = size_.height();
    f->glGenTextures(1, &texture_);
    f->glBindTexture(GL_TEXTURE_2D, texture_);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glGenFramebuffers(1, &resolve_);
    f->glBindFramebuffer(GL_FRAMEBUFFER, resolve_);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    draw_ = resolve_;
    const int samples = std::max(0, format.samples);
    if (samples > 0) {
      f->glGenFramebuffers(1, &draw_);
      f->glBindFramebuffer(GL_FRAMEBUFFER, draw_);
      f->glGenRenderbuffers(1, &colour_);
      f->glBindRenderbuffer(GL_RENDERBUFFER, colour_);
      x->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
      f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    }
    if (format.depthBits > 0 || format.stencilBits > 0) {
      f->glGenRenderbuffers(1, &depthStencil_);
      f->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
      if (samples > 0)
        x->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
      else
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
      f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
      f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    }
    f->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
           (resolve_ == draw_ || CompleteAt(resolve_));
  }

  bool CompleteAt(GLuint fbo) {
    auto* f = context_->functions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const bool complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    f->glBindFramebuffer(GL_FRAMEBUFFER, draw_);
    return complete;
  }

  QOpenGLContext* context_;
  QSize size_;
  GLuint draw_ = 0;
  GLuint resolve_ = 0;
  GLuint texture_ = 0;
  GLuint colour_ = 0;
  GLuint depthStencil_ = 0;
};

class PresentWindow;

}  // namespace

// On-screen surfaces draw into a framebuffer object that persists between
// frames (a frame that does not clear draws over the last one) and show it
// through a native child window of their own, which covers the canvas or
// the window's content: Present copies the frame into that window and swaps
// it. The toolkit's windows stay plain raster windows, so it never has to
// compose GL content into them.
struct GLSurface::Impl {
  uint64_t id = 0;
  Format format;
  std::unique_ptr<QOffscreenSurface> offscreen;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<Framebuffer> fbo;

  // On-screen only. The host is the canvas's or window's widget; the
  // container is its child and owns the present window. Both go with the
  // host when it goes first.
  QPointer<QWidget> host;
  QPointer<QWidget> container;
  QPointer<PresentWindow> window;
  QPointer<QObject> watch;
  bool onScreen = false;
  bool presentPending = false;

  // An on-screen surface whose canvas or window has gone.
  [[nodiscard]] bool Gone() const { return onScreen && !container; }

  [[nodiscard]] QSize HostPixels() const;
  [[nodiscard]] QSurface* DrawSurface() const;
  bool MakeFramebuffer(QSize size);
  bool FitFramebuffer();
  void Show();
  void WindowGoing();
};

namespace {

// A native window that shows a surface's frames. It takes no input: the
// pointer's events reach the widget underneath (the canvas) exactly as if
// the window were not there.
class PresentWindow final : public QWindow {
 public:
  PresentWindow(GLSurface::Impl* owner, const QSurfaceFormat& fmt) : owner_(owner) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(fmt);
    setFlags(flags() | Qt::WindowTransparentForInput);
  }

  static QEvent::Type PresentEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == PresentEvent()) {
      owner_->Show();
      return true;
    }
    switch (e->type()) {
      case QEvent::Expose:
        // Shown, uncovered or resized: the last frame is still in the
        // framebuffer object; no repaint of the program's is needed.
        if (isExposed()) owner_->Show();
        return true;
      case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
          owner_->WindowGoing();
        break;
      default:
        break;
    }
    return QWindow::event(e);
  }

 private:
  GLSurface::Impl* owner_;
};

// Keeps the container over the whole host, and the framebuffer at the
// host's size.
class HostWatch final : public QObject {
 public:
  HostWatch(QWidget* host, GLSurface::Impl* owner) : QObject(host), owner_(owner) { host->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Resize && obj == parent()) {
      if (owner_->container) owner_->container->setGeometry(static_cast<QWidget*>(obj)->rect());
      owner_->FitFramebuffer();
    }
    return QObject::eventFilter(obj, e);
  }

 private:
  GLSurface::Impl* owner_;
};

}  // namespace

QSize GLSurface::Impl::HostPixels() const {
  if (!host) return {0, 0};
  const qreal dpr = host->devicePixelRatioF();
  return {static_cast<int>(host->width() * dpr), static_cast<int>(host->height() * dpr)};
}

QSurface* GLSurface::Impl::DrawSurface() const {
  // Before the window system has a window for it (the window has not been
  // shown yet), the context draws against its offscreen surface; the
  // frames go to the framebuffer object either way.
  if (window && window->handle()) return window.data();
  return offscreen.get();
}

bool GLSurface::Impl::MakeFramebuffer(QSize size) {
  // The old storage goes first: memory for two full frames is not needed.
  fbo.reset();
  fbo = Framebuffer::Make(context.get(), size, format);
  if (!fbo) return false;
  fbo->Bind();
  auto* f = context->functions();
  // A new frame starts blank, whatever GL left in the storage; the
  // program's clear colour and scissor stay as they were.
  GLfloat clear[4] = {};
  f->glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const GLboolean scissor = f->glIsEnabled(GL_SCISSOR_TEST);
  f->glDisable(GL_SCISSOR_TEST);
  f->glClearColor(0, 0, 0, 0);
  f->glClear(GL_COLOR_BUFFER_BIT);
  f->glClearColor(clear[0], clear[1], clear[2], clear[3]);
  if (scissor) f->glEnable(GL_SCISSOR_TEST);
  f->glViewport(0, 0, size.width(), size.height());
  return true;
}

bool GLSurface::Impl::FitFramebuffer() {
  QSize size = HostPixels();
  // A host of no area (a canvas refreshed while invisible has height 0)
  // keeps the frame it has, to show again when it has its size back.
  if (size.isEmpty()) {
    if (fbo) return true;
    size = {1, 1};
  }
  if (fbo && fbo->Size() == size) return true;
  // The program's record of the current context must not survive this.
  NotifyForeignCurrent();
  if (!context->makeCurrent(DrawSurface())) return false;
  return MakeFramebuffer(size);
}

void GLSurface::Impl::Show() {
  presentPending = false;
  if (!window || !window->isExposed() || !fbo) return;
  NotifyForeignCurrent();
  if (!context->makeCurrent(window.data())) return;
  auto* f = context->functions();
  // The program's scissor box would clip the copy.
  const GLboolean scissor = f->glIsEnabled(GL_SCISSOR_TEST);
  f->glDisable(GL_SCISSOR_TEST);
  // The frame's top left at the window's top left; a frame larger than the
  // window (while a resize is on its way) is cut at the bottom and right.
  fbo->CopyToSurface(static_cast<int>(window->height() * window->devicePixelRatio()));
  if (scissor) f->glEnable(GL_SCISSOR_TEST);
  context->swapBuffers(window.data());
  fbo->Bind();
}

void GLSurface::Impl::WindowGoing() {
  // The context must not stay current on a window that no longer exists.
  if (QOpenGLContext::currentContext() == context.get() && context->surface() == window.data()) {
    NotifyForeignCurrent();
    if (context->makeCurrent(offscreen.get()) && fbo) fbo->Bind();
  }
}

GLSurface::GLSurface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->id = gNextId++;
}

GLSurface::~GLSurface() {
  // Releasing makes this surface's context current behind the caller's back.
  NotifyForeignCurrent();
  delete impl_->watch.data();
  // The container owns the present window.
  delete impl_->container.data();
  if (impl_->context) {
    // Framebuffer objects are released in their own context.
    if (impl_->context->makeCurrent(impl_->offscreen.get())) {
      impl_->fbo.reset();
      impl_->context->doneCurrent();
    }
    impl_->fbo.reset();
    impl_->context.reset();
  }
  impl_->offscreen.reset();
}

namespace {

std::unique_ptr<GLSurface::Impl> MakeContext(const GLSurface::Format& format) {
  auto impl = std::make_unique<GLSurface::Impl>();
  impl->format = format;
  const QSurfaceFormat fmt = MakeFormat();
  impl->offscreen = std::make_unique<QOffscreenSurface>();
  impl->offscreen->setFormat(fmt);
  impl->offscreen->create();
  impl->context = std::make_unique<QOpenGLContext>();
  impl->context->setFormat(fmt);
  if (!impl->context->create())
    throw UnsupportedOperationException("Unable to create a GL context");
  return impl;
}

Ref<GLSurface> OnWidget(QWidget* host, const GLSurface::Format& format) {
  auto impl = MakeContext(format);
  impl->onScreen = true;
  impl->host = host;
  auto* window = new PresentWindow(impl.get(), MakeFormat());
  impl->window = window;
  impl->container = QWidget::createWindowContainer(window, host);
  // The canvas underneath takes the pointer's events.
  impl->container->setAttribute(Qt::WA_TransparentForMouseEvents);
  impl->container->setGeometry(host->rect());
  impl->container->show();
  impl->watch = new HostWatch(host, impl.get());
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
  auto impl = MakeContext(format);
  // Read back with glReadPixels, which a multisampled framebuffer refuses.
  impl->format.samples = 0;
  if (!impl->context->makeCurrent(impl->offscreen.get()))
    throw UnsupportedOperationException("Unable to create an offscreen GL context");
  if (!impl->MakeFramebuffer({std::max(1, width), std::max(1, height)})) {
    impl->context->doneCurrent();
    throw UnsupportedOperationException("Unable to create an offscreen framebuffer");
  }
  return New<GLSurface>(std::move(impl));
}

uint64_t GLSurface::Id() const noexcept { return impl_->id; }

bool GLSurface::MakeCurrent() {
  Impl& d = *impl_;
  if (d.Gone()) return false;
  if (!d.context->makeCurrent(d.DrawSurface())) return false;
  if (d.onScreen && !d.FitFramebuffer()) return false;
  return d.fbo && d.fbo->Bind();
}

bool GLSurface::IsCurrent() const noexcept {
  return impl_->context && QOpenGLContext::currentContext() == impl_->context.get();
}

void GLSurface::DoneCurrent() {
  if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) ctx->doneCurrent();
}

void GLSurface::Present() {
  Impl& d = *impl_;
  if (!d.window || d.presentPending) return;
  // Shown on the loop's next turn, right after the frame's handlers return;
  // presents asked for before then are joined into one.
  d.presentPending = true;
  QCoreApplication::postEvent(d.window.data(), new QEvent(PresentWindow::PresentEvent()));
}

int GLSurface::Width() const {
  if (impl_->onScreen) return impl_->HostPixels().width();
  return impl_->fbo ? impl_->fbo->Width() : 0;
}

int GLSurface::Height() const {
  if (impl_->onScreen) return impl_->HostPixels().height();
  return impl_->fbo ? impl_->fbo->Height() : 0;
}

void GLSurface::SetForeignCurrentHandler(std::function<void()> handler) {
  gForeignCurrent = std::move(handler);
}

}  // namespace fw
