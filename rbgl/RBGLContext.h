#pragma once
// One GL context, the unit of current GL state: on a canvas, on a whole
// window, or offscreen. Every drawing call of the library runs in the
// context that is current; Bind makes this one current and re-applies what
// it carries: its clear colour, its bound picture texture, its switched
// capabilities, and the deletion of textures released while it was not
// current. Contexts are single-buffered: Flush ends a frame and shows it.
//
// Contexts are made with the Create functions and held through fw::Ref; the
// canvas or window is held weakly, and a context whose surface has gone
// reports a zero size and no window.

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLRecords.h"

#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fw {
class Canvas;
class GLSurface;
class Window;
}  // namespace fw

namespace RBGL {

// Stands for "the whole width" or "the whole height" (for an aspect, the
// context's own; for Clear, colour and depth) where a size is asked for.
inline constexpr int64_t kDefaultSize = -10000;

class RBGLGraphics;
class RBGLPicture;

// OpenGL capability names, passed unchanged to glEnable and glDisable.
enum class RBGLFeature : int64_t {
  AlphaTest = 0x0BC0,
  Blend = 0x0BE2,
  CullFace = 0x0B44,
  DepthTest = 0x0B71,
  Dither = 0x0BD0,
  LineSmooth = 0x0B20,
  Multisample = 0x809D,
  PointSmooth = 0x0B10,
  PolygonSmooth = 0x0B41,
  ScissorTest = 0x0C11,
  StencilTest = 0x0B90,
  Texture2D = 0x0DE1,
};

// The error codes of glGetError.
enum class RBGLErrorCode : uint32_t {
  NoError = 0,
  InvalidEnum = 0x0500,
  InvalidValue = 0x0501,
  InvalidOperation = 0x0502,
  StackOverflow = 0x0503,
  StackUnderflow = 0x0504,
  OutOfMemory = 0x0505,
};

class RBGLContext final : public fw::Object, public std::enable_shared_from_this<RBGLContext> {
 public:
  // A nil canvas, a canvas without a window or a nil window raises
  // NilObjectException; a context that cannot be bound RBGLException
  // "Unable to bind context".
  [[nodiscard]] static fw::Ref<RBGLContext> Create(const fw::Ref<fw::Canvas>& canvas,
                                                   const RBGLContextOptions& options = DefaultOptions());
  [[nodiscard]] static fw::Ref<RBGLContext> Create(const fw::Ref<fw::Window>& window,
                                                   const RBGLContextOptions& options = DefaultOptions());
  // An offscreen context whose sides are width and height rounded up to
  // powers of two. Sides outside 1 ... 16384 raise OutOfBoundsException.
  [[nodiscard]] static fw::Ref<RBGLContext> Create(int64_t width, int64_t height,
                                                   const RBGLContextOptions& options = DefaultOptions());

  ~RBGLContext() override;
  RBGLContext(const RBGLContext&) = delete;
  RBGLContext& operator=(const RBGLContext&) = delete;

  [[nodiscard]] static RBGLContextOptions DefaultOptions() noexcept { return {}; }

  // Draws the states the program's first screens (the loading screen and
  // the menu) draw in, each once as a small shape in whatever GL context is
  // current, in the calling thread: a software GL driver generates code for
  // each state the first time it is drawn and keeps it in its on-disk
  // cache, where a later context finds it. Touches none of the library's
  // own state (no context of the library need exist, and it may run on any
  // thread); it leaves the context's state as the library sets up its own.
  static void DrawFirstStates();

  // Makes this context current and re-applies its state; does nothing while
  // it already is current.
  void Bind();
  // Only when this context is the current one: flushes, leaves no GL
  // context current and records none.
  void UnBind();
  // glClear in whatever context is current; -10000 clears colour and depth.
  static void Clear(int32_t mask = static_cast<int32_t>(kDefaultSize));
  // Records the capability's state; applies it at once when current,
  // otherwise at the next full Bind.
  void Enable(RBGLFeature feature, bool on);
  // Binds, glFlush, and shows the frame.
  void Flush();
  // Frames the surface has shown at Flush's asking.
  [[nodiscard]] uint64_t FramesShown() const noexcept;
  // A read-back of the rectangle (x, y: GL window coordinates, origin at
  // the bottom left); -10000 for width or height means the context's.
  [[nodiscard]] fw::Ref<RBGLPicture> GetPicture(int64_t x, int64_t y, int64_t width = kDefaultSize,
                                                int64_t height = kDefaultSize);
  // Unique for the process and never reused: the key of this context's
  // textures and of its deletion queue.
  [[nodiscard]] uint64_t Handle() const noexcept;
  // Whether the extension is listed, as a whole word in any letter case.
  // Reads the list from the current context once per process.
  [[nodiscard]] static bool IsExtensionSupported(const std::string& name);
  // Binds, then glGetError.
  [[nodiscard]] RBGLErrorCode LastError();
  void SetMatrixAuthographic(double left, double top, double right, double bottom, double near,
                             double far);
  // aspect -10000 means Width / Height.
  void SetMatrixPerspective(double fieldOfView, double aspect, double near, double far);
  // Brings viewport and scissor box in line with the surface's size.
  void UpdateDimensions();

  [[nodiscard]] RBGLColor ClearColor() const noexcept { return clear_color_; }
  void SetClearColor(const RBGLColor& colour);
  [[nodiscard]] fw::Ref<RBGLPicture> Texture() const noexcept { return texture_; }
  void SetTexture(const fw::Ref<RBGLPicture>& picture);
  // The same for a picture drawing itself, set for each quad: one whose
  // pixels are bound already takes no reference to be set again.
  void SetTexture(RBGLPicture& picture);

  // A new drawing target over the whole context.
  [[nodiscard]] fw::Ref<RBGLGraphics> Graphics();

  [[nodiscard]] int64_t Width() const;
  [[nodiscard]] int64_t Height() const;
  [[nodiscard]] int64_t Left() const;
  [[nodiscard]] int64_t Top() const;
  [[nodiscard]] fw::Ref<fw::Window> Window() const;

  // Whether this context is recorded as current and is GL's current context.
  [[nodiscard]] bool IsCurrent() const noexcept;
 private:
  // The surface rectangle last applied.
  [[nodiscard]] const private_rect_2ui& private_rect() const noexcept { return rect_; }

  enum class Kind { Canvas, Window, Offscreen };
  RBGLContext() = default;
  void SetUp(bool alphaTest);

  Kind kind_ = Kind::Offscreen;
  fw::Ref<fw::GLSurface> surface_;
  fw::WeakRef<fw::Canvas> canvas_;
  fw::WeakRef<fw::Window> window_;
  RBGLColor clear_color_;
  // Capabilities in the order first switched, each with its state.
  std::vector<std::pair<uint32_t, bool>> features_;
  int64_t pbuffer_width_ = 0;
  int64_t pbuffer_height_ = 0;
  private_rect_2ui rect_;
  fw::Ref<RBGLPicture> texture_;
  // A framebuffer of this context's own to read pictures' textures through
  // (made on first use; it goes with the context).
  uint32_t read_framebuffer_ = 0;

  // The pictures and the screen copies read and write through it.
  friend class RBGLPicture;
  friend class RBGLScreenCopy;
  [[nodiscard]] uint32_t private_read_framebuffer();
};

}  // namespace RBGL
