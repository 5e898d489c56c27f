#include "framework/gl/GLWorker.h"

#include "framework/system/CrashSignals.h"
#include "framework/system/SystemInformation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <exception>
#include <mutex>
#include <thread>

namespace fw {

struct GLWorker::Impl {
  std::thread thread;
  std::mutex lock;
  // Set by the worker as it ends.
  bool ended = false;
  std::string failure;
  // Cleared when the owner takes the outcome itself or goes.
  std::function<void(const std::string&)> finished;
};

namespace {

// As the surfaces' contexts: GL 1.x immediate mode in the compatibility
// profile. The worker draws into a framebuffer object of its own and shows
// nothing, so its surface needs no buffers of its own.
QSurfaceFormat WorkerFormat() {
  QSurfaceFormat fmt;
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setVersion(2, 1);
  fmt.setDepthBufferSize(0);
  fmt.setStencilBufferSize(0);
  return fmt;
}

// The worker's whole life: its surface and context are made, used and
// released on it. Making them loads and starts the GL driver when no
// context has yet, which is then no longer the main thread's to do.
std::string RunWork(const std::function<void()>& work) {
  // Where the platform's offscreen surfaces are hidden windows, only the
  // main thread may make one.
  if (!QOpenGLContext::supportsThreadedOpenGL()) return "this system has no GL contexts on other threads";
  QOffscreenSurface surface;
  surface.setFormat(WorkerFormat());
  surface.create();
  if (!surface.isValid()) return "no offscreen GL surface could be made";
  QOpenGLContext context;
  context.setFormat(WorkerFormat());
  if (!context.create()) return "no GL context could be made";
  if (!context.makeCurrent(&surface)) return "the GL context could not be made current";
  auto* f = context.functions();
  constexpr int kSide = 64;
  GLuint texture = 0, framebuffer = 0;
  f->glGenTextures(1, &texture);
  f->glBindTexture(GL_TEXTURE_2D, texture);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  f->glBindTexture(GL_TEXTURE_2D, 0);
  f->glGenFramebuffers(1, &framebuffer);
  f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::string failure;
  if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    failure = "the framebuffer was refused";
  } else {
    f->glViewport(0, 0, kSide, kSide);
    try {
      work();
      f->glFinish();
    } catch (const std::exception& e) {
      failure = e.what();
      if (failure.empty()) failure = "the work raised an error";
    } catch (...) {
      failure = "the work raised an error";
    }
  }
  f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  f->glDeleteFramebuffers(1, &framebuffer);
  f->glDeleteTextures(1, &texture);
  context.doneCurrent();
  return failure;
}

}  // namespace

GLWorker::GLWorker(std::function<void()> work, std::function<void(const std::string&)> finished)
    : impl_(std::make_shared<Impl>()) {
  impl_->finished = std::move(finished);
  std::weak_ptr<Impl> weak = impl_;
  impl_->thread = CrashSignals::StartThread([weak, work = std::move(work)] {
    std::string failure = RunWork(work);
    // The context, the renderer's threads and its code generation took
    // their memory from heaps of their own threads', which the main thread
    // never reuses: given back now, they do not stay on top of the
    // program's own peak.
    SystemInformation::ReturnFreeMemory();
    // The report goes to the main thread; an owner gone or waiting takes
    // nothing from it.
    const std::shared_ptr<Impl> impl = weak.lock();
    if (!impl) return;
    {
      const std::lock_guard<std::mutex> hold(impl->lock);
      impl->ended = true;
      impl->failure = failure;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
          const std::shared_ptr<Impl> impl = weak.lock();
          if (!impl) return;
          std::function<void(const std::string&)> finished;
          std::string failure;
          {
            const std::lock_guard<std::mutex> hold(impl->lock);
            finished = std::move(impl->finished);
            impl->finished = nullptr;
            failure = impl->failure;
          }
          if (impl->thread.joinable()) impl->thread.join();
          if (finished) finished(failure);
        },
        Qt::QueuedConnection);
  });
}

GLWorker::~GLWorker() {
  {
    const std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->finished = nullptr;
  }
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string GLWorker::Wait() {
  {
    const std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->finished = nullptr;
  }
  if (impl_->thread.joinable()) impl_->thread.join();
  const std::lock_guard<std::mutex> hold(impl_->lock);
  return impl_->failure;
}

}  // namespace fw
