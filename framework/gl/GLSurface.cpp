#include "framework/gl/GLSurface.h"

#include "framework/gl/FrameScale_p.h"

#include "framework/system/Application.h"
#include "framework/controls/Canvas.h"
#include "framework/system/CrashSignals.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/Window.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPointer>
#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <optional>
#include <utility>
#include <vector>

namespace fw {

namespace {

// Rows read back top row first (GL_MESA_pack_invert): GL's rows run from
// the bottom, a window system's image from the top.
constexpr GLenum kPackInvert = 0x8758;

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

  // The texture the program draws into; 0 when it draws into multisampled
  // buffers instead.
  [[nodiscard]] GLuint DrawTexture() const noexcept { return draw_ == resolve_ ? texture_ : 0; }

  // Copies the frame into a 32-bit image whose bytes run blue, green, red,
  // alpha (the window system's own layout): its top left at the image's top
  // left, cut at the image's right and bottom, black where the frame does
  // not reach. Scaled, it is stretched over the whole image instead. GL
  // writes the pixels straight into the image in its layout, so showing a
  // frame costs one read and no pass of ours over the pixels. A stretch is
  // read at the frame's own size and stretched smoothly on the CPU: GL's
  // linear blit costs ten times as much on a software renderer.
  void ReadInto(QImage& image, bool scaled) {
    auto* f = context_->functions();
    auto* x = context_->extraFunctions();
    const int w = size_.width();
    const int h = size_.height();
    if (resolve_ != draw_) {
      f->glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
      f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_);
      x->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (scaled && image.size() != size_ && !image.isNull()) {
      ReadStretched(image);
      return;
    }
    ReadPixels(image);
  }

 private:
  // The program's own pack settings (pictures read back) stay as it left
  // them: a read of the frame sets its own for as long as it lasts.
  class PackSettings final {
   public:
    PackSettings(QOpenGLFunctions* f, GLint rowLength) : f_(f) {
      f_->glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
      f_->glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength_);
      f_->glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows_);
      f_->glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels_);
      f_->glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
      if (packBuffer_ != 0) f_->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
      f_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
      f_->glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
      f_->glPixelStorei(GL_PACK_SKIP_ROWS, 0);
      f_->glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    }
    ~PackSettings() {
      f_->glPixelStorei(GL_PACK_ALIGNMENT, alignment_);
      f_->glPixelStorei(GL_PACK_ROW_LENGTH, rowLength_);
      f_->glPixelStorei(GL_PACK_SKIP_ROWS, skipRows_);
      f_->glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels_);
      if (packBuffer_ != 0) f_->glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer_));
    }
    PackSettings(const PackSettings&) = delete;
    PackSettings& operator=(const PackSettings&) = delete;

   private:
    QOpenGLFunctions* f_;
    GLint alignment_ = 4, rowLength_ = 0, skipRows_ = 0, skipPixels_ = 0, packBuffer_ = 0;
  };

  // The stretched read of ReadInto. The frame is read a strip of rows at a
  // time as the stretch reaches them, not whole: a whole frame held for
  // the stretch was memory the size of the frame, kept for the program's
  // life.
  void ReadStretched(QImage& image) {
    auto* f = context_->functions();
    const int w = size_.width(), h = size_.height();
    const bool alpha = image.hasAlphaChannel();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_);
    {
      const PackSettings pack(f, w);
      strip_.resize(static_cast<std::size_t>(w) * kStripRows);
      // The frame's rows first to first + count - 1 (counted from the top)
      // are in the strip.
      int first = 0, count = 0;
      auto row = [&](int r) {
        if (r < first || r >= first + count) {
          first = r;
          count = std::min(kStripRows, h - r);
          if (invert_) f->glPixelStorei(kPackInvert, 1);
          f->glReadPixels(0, h - r - count, w, count, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, strip_.data());
          if (invert_) f->glPixelStorei(kPackInvert, 0);
          // The frame's own alpha is not meant for the desktop.
          if (alpha)
            for (uint32_t& px : strip_) px |= 0xFF000000u;
        }
        // Without the inverted read the strip holds its rows bottom first.
        const int index = invert_ ? r - first : first + count - 1 - r;
        return reinterpret_cast<const uint8_t*>(strip_.data() + static_cast<std::size_t>(index) * w);
      };
      scaler_.Scale(row, w, h, image.bits(), image.width(), image.height(),
                    static_cast<std::size_t>(image.bytesPerLine()));
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, draw_);
  }

  // The unscaled read of ReadInto.
  void ReadPixels(QImage& image) {
    auto* f = context_->functions();
    const QSize from = size_;
    const GLuint source = resolve_;
    const int cw = std::min(from.width(), image.width());
    const int ch = std::min(from.height(), image.height());
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    std::optional<PackSettings> pack(std::in_place, f, static_cast<GLint>(image.bytesPerLine() / 4));
    if (cw > 0 && ch > 0) {
      uchar* bits = image.bits();
      if (invert_) f->glPixelStorei(kPackInvert, 1);
      f->glReadPixels(0, from.height() - ch, cw, ch, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bits);
      if (invert_) {
        f->glPixelStorei(kPackInvert, 0);
      } else {
        const auto line = static_cast<std::size_t>(image.bytesPerLine());
        std::vector<uchar> row(static_cast<std::size_t>(cw) * 4);
        for (int top = 0, bottom = ch - 1; top < bottom; ++top, --bottom) {
          uchar* a = bits + line * static_cast<std::size_t>(top);
          uchar* b = bits + line * static_cast<std::size_t>(bottom);
          std::memcpy(row.data(), a, row.size());
          std::memcpy(a, b, row.size());
          std::memcpy(b, row.data(), row.size());
        }
      }
    }
    pack.reset();
    f->glBindFramebuffer(GL_FRAMEBUFFER, draw_);
    // What the frame does not cover, and an image that keeps alpha (the
    // frame's own alpha is not meant for the desktop), are made opaque.
    const bool alpha = image.hasAlphaChannel();
    for (int y = 0; y < image.height(); ++y) {
      auto* px = reinterpret_cast<uint32_t*>(image.scanLine(y));
      const int from = y < ch ? cw : 0;
      if (alpha)
        for (int x = 0; x < from; ++x) px[x] |= 0xFF000000u;
      std::fill(px + from, px + image.width(), 0xFF000000u);
    }
  }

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
  // Rows of the frame read for a stretch, a strip at a time, and the
  // stretcher.
  static constexpr int kStripRows = 16;
  std::vector<uint32_t> strip_;
  FrameScaler scaler_;
  bool invert_ = context_->hasExtension("GL_MESA_pack_invert");
};

// A thread with a GL context that shares a surface's objects, current on a
// surface of its own, copying a texture into the surface's frame texture
// while the main thread goes on. The software renderer copies a texture on
// the thread that asks; on this one the main thread's core stays free.
class AheadCopier final {
 public:
  struct Copy {
    GLuint from = 0, into = 0;
    int width = 0, height = 0, x = 0, y = 0;
  };

  explicit AheadCopier(QOpenGLContext* share) : share_(share) {
    // Made here: the toolkit makes its surfaces on the main thread.
    surface_.setFormat(share->format());
    surface_.create();
    thread_ = CrashSignals::StartThread([this] { Run(); });
  }
  ~AheadCopier() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  AheadCopier(const AheadCopier&) = delete;
  AheadCopier& operator=(const AheadCopier&) = delete;

  void Start(const Copy& copy) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      copy_ = copy;
      state_ = State::Asked;
    }
    wake_.notify_all();
  }
  // Whether the copy landed.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return state_ != State::Asked; });
    return state_ == State::Landed;
  }
  // Its context could not be made: it copies nothing, ever.
  [[nodiscard]] bool Broken() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return broken_;
  }

 private:
  enum class State { Idle, Asked, Landed, Failed };

  void Run() {
    QOpenGLContext context;
    context.setFormat(share_->format());
    context.setShareContext(share_);
    const bool ready = context.create() && context.shareContext() == share_ && context.makeCurrent(&surface_);
    GLuint reader = 0, writer = 0;
    auto* f = ready ? context.functions() : nullptr;
    auto* x = ready ? context.extraFunctions() : nullptr;
    if (ready) {
      f->glGenFramebuffers(1, &reader);
      f->glGenFramebuffers(1, &writer);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    broken_ = !ready;
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || state_ == State::Asked; });
      if (quit_) break;
      const Copy copy = copy_;
      lock.unlock();
      bool landed = false;
      if (ready) {
        // Attached for this copy only: a texture let go meanwhile, and its
        // name given to another, is never written through an old attachment.
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
        f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.from, 0);
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, writer);
        f->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.into, 0);
        landed = f->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                 f->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (landed) {
          x->glBlitFramebuffer(0, 0, copy.width, copy.height, copy.x, copy.y, copy.x + copy.width,
                               copy.y + copy.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
          // Done before the main thread draws over it or reads it.
          f->glFinish();
          landed = f->glGetError() == GL_NO_ERROR;
        }
        f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        f->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      }
      lock.lock();
      state_ = landed ? State::Landed : State::Failed;
      wake_.notify_all();
    }
    lock.unlock();
    if (ready) {
      // Let go of the textures: they may go before this context does.
      f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
      f->glDeleteFramebuffers(1, &reader);
      f->glDeleteFramebuffers(1, &writer);
      context.doneCurrent();
    }
  }

  QOpenGLContext* share_;
  QOffscreenSurface surface_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  Copy copy_;
  State state_ = State::Idle;
  bool quit_ = false;
  bool broken_ = false;
};

class PresentWindow;

}  // namespace

// On-screen surfaces draw into a framebuffer object that persists between
// frames (a frame that does not clear draws over the last one) and show it
// through a native child window of their own, which covers the canvas or
// the window's content: Present reads the frame back into that window's
// shared-memory image and hands it to the window system. The toolkit never
// composes GL content, and no GL window needs a converting copy per frame.
struct GLSurface::Impl {
  uint64_t id = 0;
  Format format;
  std::unique_ptr<QOffscreenSurface> offscreen;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<Framebuffer> fbo;
  // Made on the first CopyAhead; gone before the context. A copy begun and
  // not yet waited for; the number of the last copy, and of the last one
  // that landed and was not drawn over since.
  std::unique_ptr<AheadCopier> copier;
  bool copying = false;
  uint64_t copies = 0;
  uint64_t landed = 0;

  void WaitForCopy() {
    if (!copying) return;
    copying = false;
    if (copier->Wait()) landed = copies;
  }

  // On-screen only. The host is the canvas's or window's widget; the
  // container is its child and owns the present window. Both go with the
  // host when it goes first.
  QPointer<QWidget> host;
  QPointer<QWidget> container;
  QPointer<PresentWindow> window;
  QPointer<QObject> watch;
  bool onScreen = false;
  bool presentPending = false;
  uint64_t framesShown = 0;

  // An on-screen surface whose canvas or window has gone.
  [[nodiscard]] bool Gone() const { return onScreen && !container; }

  [[nodiscard]] QSize HostPixels() const;
  [[nodiscard]] QSurface* DrawSurface() const;
  bool MakeFramebuffer(QSize size);
  bool FitFramebuffer();
  void Show();
};

namespace {

// A native window that shows a surface's frames. It takes no input: the
// pointer's events reach the widget underneath (the canvas) exactly as if
// the window were not there.
class PresentWindow final : public QWindow {
 public:
  explicit PresentWindow(GLSurface::Impl* owner) : owner_(owner), store_(this) {
    // A plain raster window: the window system's shared-memory image takes
    // the frame as GL reads it back, so showing it is one copy. A GL window
    // would need a converting copy into its own buffer on every frame.
    setSurfaceType(QSurface::RasterSurface);
    setFlags(flags() | Qt::WindowTransparentForInput);
  }

  [[nodiscard]] QBackingStore& Store() noexcept { return store_; }

  static QEvent::Type PresentEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == PresentEvent()) {
      ++owner_->framesShown;
      owner_->Show();
      return true;
    }
    switch (e->type()) {
      case QEvent::Expose:
        // Shown, uncovered or resized: the last frame is still in the
        // framebuffer object; no repaint of the program's is needed.
        if (isExposed()) owner_->Show();
        return true;
      default:
        break;
    }
    return QWindow::event(e);
  }

 private:
  GLSurface::Impl* owner_;
  QBackingStore store_;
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
  // A magnified canvas keeps frames of its own unscaled size.
  const QVariant logical = host->property("fwLogicalSize");
  if (logical.isValid()) return logical.toSize();
  const qreal dpr = host->devicePixelRatioF();
  return {static_cast<int>(host->width() * dpr), static_cast<int>(host->height() * dpr)};
}

QSurface* GLSurface::Impl::DrawSurface() const {
  // Frames go to the framebuffer object and are read back to be shown, so
  // the context never needs the window.
  return offscreen.get();
}

bool GLSurface::Impl::MakeFramebuffer(QSize size) {
  WaitForCopy();
  landed = 0;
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
  WaitForCopy();
  if (!window || !window->isExposed() || !fbo) return;
  const QSize logical = window->size();
  if (logical.isEmpty()) return;
  NotifyForeignCurrent();
  if (!context->makeCurrent(offscreen.get())) return;
  auto* f = context->functions();
  // The program's scissor box would clip a stretched copy.
  const GLboolean scissor = f->glIsEnabled(GL_SCISSOR_TEST);
  f->glDisable(GL_SCISSOR_TEST);
  // A magnified canvas's frame is stretched over the whole window; any other
  // frame has its top left at the window's top left and is cut at the
  // bottom and right while a resize is on its way.
  const bool scaled = host && host->property("fwLogicalSize").isValid();
  QBackingStore& store = window->Store();
  if (store.size() != logical) store.resize(logical);
  const QRect area(QPoint(0, 0), logical);
  store.beginPaint(area);
  QPaintDevice* device = store.paintDevice();
  auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  const bool direct = image && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                                image->format() == QImage::Format_ARGB32_Premultiplied);
  if (direct) {
    fbo->ReadInto(*image, scaled);
  } else if (device) {
    // A window system of another pixel layout: read into an image of ours
    // and let the toolkit convert it.
    const QSize pixels = image ? image->size() : logical * window->devicePixelRatio();
    QImage frame(pixels, QImage::Format_RGB32);
    fbo->ReadInto(frame, scaled);
    QPainter painter(device);
    painter.drawImage(area, frame);
  }
  store.endPaint();
  store.flush(area);
  if (scissor) f->glEnable(GL_SCISSOR_TEST);
  fbo->Bind();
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
  // Uncovered, the host paints as any widget does again.
  if (impl_->host) impl_->host->setAttribute(Qt::WA_OpaquePaintEvent, false);
  impl_->WaitForCopy();
  impl_->copier.reset();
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
  auto* window = new PresentWindow(impl.get());
  impl->window = window;
  impl->container = QWidget::createWindowContainer(window, host);
  // The canvas underneath takes the pointer's events.
  impl->container->setAttribute(Qt::WA_TransparentForMouseEvents);
  impl->container->setGeometry(host->rect());
  impl->container->show();
  // The frames cover the whole host: what the host and the widgets behind it
  // would paint there is never seen, and painting it would only touch a
  // window-sized image of the toolkit's for nothing.
  host->setAttribute(Qt::WA_OpaquePaintEvent);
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

uint64_t GLSurface::FramesShown() const noexcept { return impl_->framesShown; }

uint64_t GLSurface::CopyAhead(uint32_t texture, int width, int height, int x, int y) {
  Impl& d = *impl_;
  d.WaitForCopy();
  d.landed = 0;
  // Over a frame not yet shown, the copy would lose it; multisampled
  // buffers are no texture to copy into.
  if (d.Gone() || !d.fbo || d.fbo->DrawTexture() == 0 || d.presentPending || !IsCurrent() || texture == 0 ||
      width < 1 || height < 1)
    return 0;
  try {
    if (!d.copier) d.copier = std::make_unique<AheadCopier>(d.context.get());
  } catch (const std::exception&) {
    // No thread to be had: the caller copies.
    return 0;
  }
  if (d.copier->Broken()) return 0;
  // What this context still has to draw into the frame, or into the
  // texture copied from, is drawn before the copy begins.
  d.context->functions()->glFinish();
  d.copier->Start({static_cast<GLuint>(texture), d.fbo->DrawTexture(), width, height, x, y});
  d.copying = true;
  return ++d.copies;
}

void GLSurface::WaitForCopy() { impl_->WaitForCopy(); }

bool GLSurface::CopyLanded(uint64_t copy) {
  impl_->WaitForCopy();
  return copy != 0 && impl_->landed == copy;
}

void GLSurface::ForgetCopy() noexcept { impl_->landed = 0; }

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
