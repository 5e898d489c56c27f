/*
 * Ties GL contexts to toolkit surfaces and keeps GL's state in step with what each context object
 * records. The three Create functions make the surface, register its handle and finish in SetUp,
 * which binds the context and sets its fixed drawing state. Clear colour, texture and capability
 * changes are stored in the object first and reach GL at once only while that context is current;
 * otherwise the next full Bind replays them. Which context is current is shared through
 * private_current_context, set by Bind and dropped by UnBind or when the toolkit switches contexts
 * itself. A frame runs from Graphics or Bind through the drawing calls to Flush, which presents
 * it.
 */
#include "rbgl/RBGLContext.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/controls/Canvas.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/gl/GLSurface.h"
#include "framework/controls/Window.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cctype>

namespace RBGL {

namespace {

constexpr int64_t kDefault = kDefaultSize;
// Itself a power of two, so rounding an accepted side up never passes it: 16384 stays 16384, and
// 1000 becomes 1024.
constexpr int64_t kLargestOffscreenSide = 16384;

fw::GLSurface::Format SurfaceFormat(const RBGLContextOptions& o) {
  // The toolkit's contexts have no accumulation buffer; AccumulationBits
  // has nothing to ask for.
  return {o.Samples, o.DepthBits, o.StencilBits};
}

// The toolkit makes GL contexts current behind the library's back; the
// library's record of what is current must not outlive that.
void WatchForeignContexts() {
  // One handler serves every context, so only the first Create installs it.
  static bool installed = false;
  if (installed) return;
  installed = true;
  fw::GLSurface::SetForeignCurrentHandler([] { private_forget_current(); });
}

}  // namespace

fw::Ref<RBGLContext> RBGLContext::Create(const fw::Ref<fw::Canvas>& canvas,
                                         const RBGLContextOptions& options) {
  if (canvas.IsNil()) throw fw::NilObjectException();
  fw::Ref<fw::Window> window = canvas->Window();
  if (window.IsNil()) throw fw::NilObjectException();
  WatchForeignContexts();
  // Held by a shared pointer from the start, because Bind calls shared_from_this, and SetUp
  // already binds.
  fw::Ref<RBGLContext> ctx(std::shared_ptr<RBGLContext>(new RBGLContext()));
  ctx->kind_ = Kind::Canvas;
  ctx->canvas_ = canvas;
  ctx->surface_ = fw::GLSurface::OnCanvas(canvas, SurfaceFormat(options));
  // Must follow the surface: Handle reads the surface's id and gives 0 without one.
  private_live_contexts.insert(ctx->Handle());
  ctx->clear_color_ = RBGLColor(window->BackgroundColor());
  ctx->SetUp(true);
  return ctx;
}

fw::Ref<RBGLContext> RBGLContext::Create(const fw::Ref<fw::Window>& window,
                                         const RBGLContextOptions& options) {
  if (window.IsNil()) throw fw::NilObjectException();
  WatchForeignContexts();
  fw::Ref<RBGLContext> ctx(std::shared_ptr<RBGLContext>(new RBGLContext()));
  ctx->kind_ = Kind::Window;
  ctx->window_ = window;
  ctx->surface_ = fw::GLSurface::OnWindow(window, SurfaceFormat(options));
  private_live_contexts.insert(ctx->Handle());
  // Set before SetUp, whose Bind hands this colour to GL.
  ctx->clear_color_ = RBGLColor(window->BackgroundColor());
  ctx->SetUp(true);
  return ctx;
}

fw::Ref<RBGLContext> RBGLContext::Create(int64_t width, int64_t height,
                                         const RBGLContextOptions& options) {
  if (width < 1 || height < 1 || width > kLargestOffscreenSide || height > kLargestOffscreenSide)
    throw fw::OutOfBoundsException("Offscreen context size out of range");
  WatchForeignContexts();
  fw::Ref<RBGLContext> ctx(std::shared_ptr<RBGLContext>(new RBGLContext()));
  ctx->kind_ = Kind::Offscreen;
  ctx->pbuffer_width_ = private_round_to_power_of_two(static_cast<uint32_t>(width));
  ctx->pbuffer_height_ = private_round_to_power_of_two(static_cast<uint32_t>(height));
  // The framebuffer has the rounded size the context reports, so that the
  // whole viewport, top rows included, lands in it.
  ctx->surface_ = fw::GLSurface::Offscreen(static_cast<int>(ctx->pbuffer_width_),
                                           static_cast<int>(ctx->pbuffer_height_), SurfaceFormat(options));
  private_live_contexts.insert(ctx->Handle());
  // This RBGLColor constructor sets alpha to 255, so an offscreen context clears to an opaque
  // colour.
  ctx->clear_color_ = RBGLColor(fw::Color(0));
  ctx->SetUp(false);
  return ctx;
}

// Sets the state that stays in the GL context for its lifetime. It goes straight to GL and not
// into features_, so a later Enable for the same capability overrides it. Needs the surface and
// clear colour in place, since it binds first.
void RBGLContext::SetUp(bool alphaTest) {
  Bind();
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  if (alphaTest) {
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha 0 are dropped before they reach the frame; anything above 0 goes on to
    // blending.
    glAlphaFunc(GL_GREATER, 0.0f);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Every primitive is drawn in one colour, sent once before its vertices:
  // flat shading draws the same, and spares the software renderer
  // interpolating the colour at every pixel (a tenth of a blended
  // picture's cost per pixel).
  glShadeModel(GL_FLAT);
  UpdateDimensions();
}

RBGLContext::~RBGLContext() {
  // surface_ is destroyed only after this body ends, so the handle can still be read here.
  const uint64_t handle = Handle();
  // The GL context goes with this object, and its textures with it: queued
  // names have nothing left to delete.
  private_live_contexts.erase(handle);
  private_deleted_textures_by_context.erase(handle);
}

uint64_t RBGLContext::Handle() const noexcept { return surface_ ? surface_->Id() : 0; }

// Both checks are needed: the first asks the library's record, the second asks GL's side, which
// can differ once other code has switched contexts.
bool RBGLContext::IsCurrent() const noexcept {
  return private_current_context.Is(this) && surface_->IsCurrent();
}

void RBGLContext::Bind() {
  // A copy on its way into the frame lands before anything draws there.
  surface_->WaitForCopy();
  // Past this point is the full bind; a context that is already current skips the replay of its
  // state.
  if (IsCurrent()) return;
  if (!surface_->MakeCurrent()) throw RBGLException("Unable to bind context");

  auto queued = private_deleted_textures_by_context.find(Handle());
  if (queued != private_deleted_textures_by_context.end()) {
    // Texture names mean something only in their own context, so names released while another was
    // current are deleted here, once this one is. The list is moved out and its entry erased
    // first, leaving the queue empty for new releases.
    const std::vector<uint32_t> names = std::move(queued->second);
    private_deleted_textures_by_context.erase(queued);
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  }

  // Recorded before the texture is bound, so that the picture makes and
  // looks up its texture under this context and no other. A drawing target
  // of another context, or of this one before its size changed, must bind
  // again before it draws.
  private_current_context = fw::Ref<RBGLContext>(shared_from_this());
  private_current_graphics.Reset();
  // The remembered colour describes whichever context was current before; without reading it
  // again, a shape drawn without a new colour would be sent the other context's colour.
  private_learn_current_color();

  if (!texture_.IsNil()) {
    glEnable(GL_TEXTURE_2D);
    texture_->Bind();
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glClearColor(clear_color_.Red() / 255.0f, clear_color_.Green() / 255.0f, clear_color_.Blue() / 255.0f,
               clear_color_.Alpha() / 255.0f);
  // Runs after the texture switch above, so a recorded Texture2D setting has the last word. Enable
  // keeps one entry per capability, so the order of the walk does not alter the result.
  for (auto it = features_.rbegin(); it != features_.rend(); ++it) {
    if (it->second)
      glEnable(it->first);
    else
      glDisable(it->first);
  }
}

void RBGLContext::UnBind() {
  // Leaves another context's binding alone. Flush comes before DoneCurrent because it needs the
  // context bound to present the frame.
  if (private_current_context.Value().get() != this) return;
  Flush();
  fw::GLSurface::DoneCurrent();
  private_forget_current();
}

void RBGLContext::Clear(int32_t mask) {
  // What a copy put into the frame ahead of its drawing is gone.
  if (const fw::Ref<RBGLContext> ctx = private_current_context.Value()) ctx->surface_->ForgetCopy();
  // glClear respects the scissor box, so with the scissor test on, as SetUp leaves it, only that
  // box is cleared.
  glClear(mask == kDefault ? static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
                           : static_cast<GLbitfield>(mask));
}

void RBGLContext::Enable(RBGLFeature feature, bool on) {
  const auto cap = static_cast<uint32_t>(feature);
  // An existing entry is updated in place, so the list grows only with distinct capabilities, not
  // with the number of calls.
  auto it = std::find_if(features_.begin(), features_.end(), [cap](const auto& f) { return f.first == cap; });
  if (it != features_.end())
    it->second = on;
  else
    features_.emplace_back(cap, on);
  if (IsCurrent()) {
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
  }
}

uint32_t RBGLContext::private_read_framebuffer() {
  // 0 means not made yet, since GL never hands out 0 as a new name. This context must be current
  // on the first call, because the name is created in whichever context is.
  if (read_framebuffer_ == 0) {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    read_framebuffer_ = name;
  }
  return read_framebuffer_;
}

uint64_t RBGLContext::FramesShown() const noexcept { return surface_ ? surface_->FramesShown() : 0; }

void RBGLContext::Flush() {
  // Flushing a context that is not current switches to it and leaves it current afterwards.
  Bind();
  glFlush();
  surface_->Present();
}

fw::Ref<RBGLPicture> RBGLContext::GetPicture(int64_t x, int64_t y, int64_t width, int64_t height) {
  // The default stands for the full width, not what remains right of x: in a context 800 wide, x =
  // 100 still asks for 800.
  if (width == kDefault) width = Width();
  if (height == kDefault) height = Height();
  return RBGLPicture::FromContext(fw::Ref<RBGLContext>(shared_from_this()), x, y, width, height,
                                  RBGLPicture::DefaultOptions());
}

bool RBGLContext::IsExtensionSupported(const std::string& name) {
  static std::string supported;
  if (supported.empty()) {
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Spaces around both the list and the name make the search match whole words: " gl_ext_texture
    // " is not found inside " gl_ext_texture3d ". A context must be current on the first call, as
    // its list answers all later ones.
    supported = fw::AsciiLowercase(" " + std::string(list ? list : "") + " ");
  }
  return supported.find(" " + fw::AsciiLowercase(name) + " ") != std::string::npos;
}

RBGLErrorCode RBGLContext::LastError() {
  Bind();
  // glGetError also resets the error it returns, so a second call does not report the same one
  // again.
  return static_cast<RBGLErrorCode>(glGetError());
}

void RBGLContext::SetMatrixAuthographic(double left, double top, double right, double bottom,
                                        double near, double far) {
  Bind();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // glOrtho takes bottom before top, unlike this method. Left 0, top 0, right 800, bottom 600
  // becomes glOrtho(0, 800, 600, 0, ...), which puts y = 0 at the top edge and lets y grow
  // downwards.
  glOrtho(left, right, bottom, top, near, far);
  // Leaves the model view matrix selected and reset, so later transforms do not land in the
  // projection. Bind does not replay matrices; they live in the GL context.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void RBGLContext::SetMatrixPerspective(double fieldOfView, double aspect, double near, double far) {
  Bind();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // An 800 by 600 context gives 1.333, computed now and not followed when the size changes later.
  if (aspect == kDefault) aspect = static_cast<double>(Width()) / static_cast<double>(Height());
  gluPerspective(fieldOfView, aspect, near, far);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Bind never calls this, so a resize takes effect only when this or Graphics runs. If the canvas
// or window is gone, rect_ and the viewport keep their last size while Width and Height give 0, so
// the scissor box becomes empty.
void RBGLContext::UpdateDimensions() {
  Bind();
  switch (kind_) {
    case Kind::Canvas:
      if (auto c = canvas_.Value()) {
        rect_ = {static_cast<uint32_t>(c->Left()), static_cast<uint32_t>(c->Top()),
                 static_cast<uint32_t>(c->Width()), static_cast<uint32_t>(c->Height())};
      }
      break;
    case Kind::Window:
      if (auto w = window_.Value()) {
        rect_.width = static_cast<uint32_t>(w->Width());
        rect_.height = static_cast<uint32_t>(w->Height());
      }
      break;
    case Kind::Offscreen:
      rect_.width = static_cast<uint32_t>(pbuffer_width_);
      rect_.height = static_cast<uint32_t>(pbuffer_height_);
      break;
  }
  glViewport(0, 0, static_cast<GLsizei>(rect_.width), static_cast<GLsizei>(rect_.height));
  glScissor(0, 0, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()));
}

void RBGLContext::SetClearColor(const RBGLColor& colour) {
  clear_color_ = colour;
  if (IsCurrent())
    glClearColor(colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f,
                 colour.Alpha() / 255.0f);
}

void RBGLContext::SetTexture(RBGLPicture& picture) {
  if (picture.Compare(texture_) == 0) return;
  // Needs a picture already owned by a shared pointer; shared_from_this throws otherwise.
  SetTexture(fw::Ref<RBGLPicture>(picture.shared_from_this()));
}

void RBGLContext::SetTexture(const fw::Ref<RBGLPicture>& picture) {
  if (picture.IsNil() && texture_.IsNil()) return;
  if (!picture.IsNil() && picture->Compare(texture_) == 0) return;
  // Stored before the test for being current, so a picture set on an inactive context is bound by
  // its next full Bind.
  texture_ = picture;
  if (!IsCurrent()) return;
  if (!picture.IsNil()) {
    glEnable(GL_TEXTURE_2D);
    picture->Bind();
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

fw::Ref<RBGLGraphics> RBGLContext::Graphics() {
  Bind();
  // Needed even when Bind returned early, so that the new target matches a surface resized since
  // the last frame.
  UpdateDimensions();
  return RBGLGraphics::Create(fw::Ref<RBGLContext>(shared_from_this()));
}

// Asks the live canvas or window each time instead of rect_, so it can be ahead of the viewport
// until UpdateDimensions runs.
int64_t RBGLContext::Width() const {
  switch (kind_) {
    case Kind::Canvas:
      if (auto c = canvas_.Value()) return c->Width();
      return 0;
    case Kind::Window:
      if (auto w = window_.Value()) return w->Width();
      return 0;
    case Kind::Offscreen:
      return pbuffer_width_;
  }
  return 0;
}

int64_t RBGLContext::Height() const {
  switch (kind_) {
    case Kind::Canvas:
      if (auto c = canvas_.Value()) return c->Height();
      return 0;
    case Kind::Window:
      if (auto w = window_.Value()) return w->Height();
      return 0;
    case Kind::Offscreen:
      return pbuffer_height_;
  }
  return 0;
}

// Only a canvas has an offset; window and offscreen contexts start at 0.
int64_t RBGLContext::Left() const {
  if (kind_ == Kind::Canvas)
    if (auto c = canvas_.Value()) return c->Left();
  return 0;
}

int64_t RBGLContext::Top() const {
  if (kind_ == Kind::Canvas)
    if (auto c = canvas_.Value()) return c->Top();
  return 0;
}

fw::Ref<fw::Window> RBGLContext::Window() const {
  if (kind_ == Kind::Window) return window_.Value();
  if (kind_ == Kind::Canvas)
    if (auto c = canvas_.Value()) return c->Window();
  return nullptr;
}

}  // namespace RBGL
