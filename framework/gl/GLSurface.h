#pragma once
// An OpenGL 1.x compatibility-profile context with the surface it draws on:
// the area of a canvas, a whole window, or an offscreen framebuffer. The
// program calls GL itself once the surface is current; it always draws into
// a framebuffer object of the surface's size. Drawing happens at once,
// outside the toolkit's paint cycle; Present then shows the frame. The
// framebuffer persists between frames, so a frame that does not clear draws
// over the last one. On a canvas or window the frame is shown in a window
// of its own over the control, which takes no input: the pointer's events
// still reach the canvas.
//
// Each surface has its own context: GL objects (textures) belong to the
// surface that made them. Everything runs on the main thread, but for the
// copies CopyAhead makes.

#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace fw {

class Canvas;
class Window;

class GLSurface final {
 public:
  struct Format {
    int samples = 0;  // 0: no multisampling
    int depthBits = 0;
    int stencilBits = 0;
  };

  // A nil canvas or window raises NilObjectException, so does a canvas whose
  // window has gone. A context the system cannot make raises
  // UnsupportedOperationException.
  [[nodiscard]] static Ref<GLSurface> OnCanvas(const Ref<Canvas>& canvas, const Format& format);
  [[nodiscard]] static Ref<GLSurface> OnWindow(const Ref<Window>& window, const Format& format);
  // An offscreen framebuffer of exactly width x height pixels (at least 1).
  [[nodiscard]] static Ref<GLSurface> Offscreen(int width, int height, const Format& format);

  ~GLSurface();
  GLSurface(const GLSurface&) = delete;
  GLSurface& operator=(const GLSurface&) = delete;

  // A number unique to this surface for the whole process, never reused.
  [[nodiscard]] uint64_t Id() const noexcept;

  // Makes the context current with the surface's framebuffer bound. False
  // when that is impossible (the canvas or window has gone, or the context
  // could not be made).
  bool MakeCurrent();
  // Whether this surface's context is the thread's current GL context.
  [[nodiscard]] bool IsCurrent() const noexcept;
  // Leaves no GL context current.
  static void DoneCurrent();

  // Shows what was drawn since the last call (on-screen surfaces; nothing
  // for offscreen ones), on the event loop's next turn; calls made before
  // then are joined into one. Call after glFlush.
  void Present();
  // Frames shown at the program's asking (Present), since the surface was
  // made; calls joined into one count once, the window system's own
  // repaints of the last frame not at all.
  [[nodiscard]] uint64_t FramesShown() const noexcept;

  // Copies width x height pixels from the bottom left of a texture of this
  // surface's context to (x, y) of its framebuffer, on a thread of its own
  // through a context that shares this one's objects, while the caller goes
  // on: a frame's first copy, begun while the program steps its game, so
  // that the software renderer's other core does it. Anything that draws
  // into the framebuffer or reads it waits for it first (WaitForCopy). 0,
  // with nothing begun, when it cannot be done so: this context not current,
  // a multisampled surface, a frame not shown yet, no context to share with;
  // the caller copies it itself then. Else a number for CopyLanded.
  uint64_t CopyAhead(uint32_t texture, int width, int height, int x, int y);
  // Waits for a copy begun by CopyAhead, if one is on its way.
  void WaitForCopy();
  // Whether the copy numbered so landed, and is still what the framebuffer
  // holds as far as the program has said (ForgetCopy); waits for it.
  [[nodiscard]] bool CopyLanded(uint64_t copy);
  // What the last copy put there is drawn over (the framebuffer cleared).
  void ForgetCopy() noexcept;

  // The framebuffer's size in pixels; 0 x 0 once the surface has gone.
  [[nodiscard]] int Width() const;
  [[nodiscard]] int Height() const;

  // Called whenever the framework is about to make a GL context current on
  // its own (to show a frame, to resize or release a surface).
  // Whoever records which surface is current must forget it then. One
  // handler for the program; an empty function removes it.
  static void SetForeignCurrentHandler(std::function<void()> handler);

  struct Impl;
  explicit GLSurface(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
