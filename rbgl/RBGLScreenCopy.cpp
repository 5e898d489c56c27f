/*
 * Keeps a rectangle of drawn pixels in a texture and copies it back later with framebuffer blits.
 * Find turns a rectangle into a Region of whole framebuffer pixels, Take fills the texture from
 * it, and Put writes it back for an equal Region. PutAhead may start that copy early through the
 * context's surface, leaving its ticket in ahead_ for the next Put. held_ tells whether the
 * texture's contents can be used.
 */
#include "rbgl/RBGLScreenCopy.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLContext.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "framework/gl/GLSurface.h"

#include <cmath>
#include <utility>

namespace RBGL {

FramebufferScope::FramebufferScope() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
  scissor_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  // Blits are cut by the scissor test like other drawing, so it is off while the scope lives; the
  // box itself is not touched.
  if (scissor_) glDisable(GL_SCISSOR_TEST);
}

FramebufferScope::~FramebufferScope() {
  // Reading and drawing are bound separately, as the two may have been different framebuffers on
  // entry.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
  if (scissor_) glEnable(GL_SCISSOR_TEST);
}

bool private_target_copies_plainly() noexcept {
  if (glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST)) return false;
  GLint sampleBuffers = 0;
  // GL answers this for the draw framebuffer now bound, so the result holds for that target only.
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  return sampleBuffers == 0;
}

bool private_project_corners(double x, double y, double width, double height, double& x0, double& y0, double& x1,
                             double& y1, int32_t vp[4]) noexcept {
  GLdouble mv[16], pr[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  // Two opposite corners are enough once the transform is known to have no rotation; the window
  // depth z is thrown away.
  double z = 0;
  return gluProject(x, y, 0, mv, pr, vp, &x0, &y0, &z) == GL_TRUE &&
         gluProject(x + width, y + height, 0, mv, pr, vp, &x1, &y1, &z) == GL_TRUE;
}

RBGLScreenCopy::~RBGLScreenCopy() { Release(); }

std::optional<RBGLScreenCopy::Region> RBGLScreenCopy::Find(RBGLGraphics& g, double x, double y, double width,
                                                            double height) {
  // Must come first: the matrices, viewport, scissor box and tests below are read from the current
  // GL state.
  g.Bind();
  const fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil() || !private_transform_is_exact() || !private_target_copies_plainly()) return std::nullopt;
  GLint vp[4];
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!private_project_corners(x, y, width, height, x0, y0, x1, y1, vp)) return std::nullopt;
  // Allows for rounding in the projection: 99.9996 counts as 100, while 100.25 would need
  // resampling and is refused.
  auto whole = [](double v) { return std::isfinite(v) && std::fabs(v - std::round(v)) < 1e-3; };
  if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return std::nullopt;
  Region r;
  // Corners can come back swapped, since GL counts rows from the bottom. In a viewport 600 high
  // with a top-down projection, y = 20 and height 100 give y0 = 580 and y1 = 480, so the region
  // starts at row 480 and is 100 high.
  r.x = static_cast<int32_t>(std::lround(std::fmin(x0, x1)));
  r.y = static_cast<int32_t>(std::lround(std::fmin(y0, y1)));
  r.width = static_cast<int32_t>(std::lround(std::fabs(x1 - x0)));
  r.height = static_cast<int32_t>(std::lround(std::fabs(y1 - y0)));
  r.context = ctx->Handle();
  if (r.width < 1 || r.height < 1) return std::nullopt;
  // Whole inside what the drawing reaches: a part cut off there was never
  // drawn, and would not be kept.
  auto inside = [&r](const GLint* box) {
    // GL boxes are x, y, width, height, so the far edges are sums; touching an edge still counts
    // as inside.
    return r.x >= box[0] && r.y >= box[1] && r.x + r.width <= box[0] + box[2] && r.y + r.height <= box[1] + box[3];
  };
  if (!inside(vp)) return std::nullopt;
  if (glIsEnabled(GL_SCISSOR_TEST)) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (!inside(box)) return std::nullopt;
  }
  return r;
}

bool RBGLScreenCopy::Take(const Region& region) {
  const fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil() || ctx->Handle() != region.context) return false;
  // A texture that is large enough is used again, with the pixels in its lower left corner: one of
  // 200 by 100 takes 150 by 80, but 150 by 120 needs a new one.
  if (texture_ != 0 && (context_ != region.context || texture_width_ < region.width ||
                        texture_height_ < region.height))
    Release();
  // Cleared before the copy, so that a failure further down can't leave old pixels passing for
  // this region's.
  held_ = false;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (texture_ == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, region.width, region.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Gives the caller's texture back to the binding point, which the set-up above had taken over.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    texture_ = name;
    context_ = region.context;
    texture_width_ = region.width;
    texture_height_ = region.height;
  }
  const FramebufferScope scope;
  const GLuint writer = ctx->private_read_framebuffer();
  // The source is the framebuffer being drawn to, so it moves to the read side, and the context's
  // helper framebuffer takes the draw side with the texture attached.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scope.Draw());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, writer);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                        glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete)
    glBlitFramebuffer(region.x, region.y, region.x + region.width, region.y + region.height, 0, 0, region.width,
                      region.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Detaches while the helper is still bound; once scope ends, the same call would act on the
  // caller's framebuffer. It runs on failure too.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  if (!complete) return false;
  region_ = region;
  held_ = true;
  owner_ = fw::WeakRef<RBGLContext>(ctx);
  return true;
}

bool RBGLScreenCopy::PutAhead() {
  ahead_ = 0;
  // owner_ is weak, so a kept copy does not keep its context alive; a context that has gone gives
  // False here.
  const fw::Ref<RBGLContext> ctx = owner_.Value();
  if (!held_ || ctx.IsNil() || ctx->Handle() != region_.context) return false;
  ctx->Bind();
  ahead_ = ctx->surface_->CopyAhead(texture_, region_.width, region_.height, region_.x, region_.y);
  return ahead_ != 0;
}

bool RBGLScreenCopy::Put(const Region& region) {
  // Taken out at once, so that a copy begun ahead is claimed by one Put at most, even when this
  // one returns early.
  const uint64_t ahead = std::exchange(ahead_, 0);
  if (!Holds(region)) return false;
  const fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil() || ctx->Handle() != region.context) return false;
  // Put there already, and nothing cleared since.
  if (ctx->surface_->CopyLanded(ahead)) return true;
  const FramebufferScope scope;
  const GLuint reader = ctx->private_read_framebuffer();
  // Only the read side is changed: the blit lands in whatever framebuffer is the drawing target
  // now.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete)
    glBlitFramebuffer(0, 0, region.width, region.height, region.x, region.y, region.x + region.width,
                      region.y + region.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return complete;
}

void RBGLScreenCopy::Release() {
  held_ = false;
  ahead_ = 0;
  if (texture_ == 0) return;
  const fw::Ref<RBGLContext> ctx = private_current_context.Value();
  // Texture names mean something only within their context, so deleting under another one could
  // hit a texture of the same number there.
  if (ctx && ctx->IsCurrent() && ctx->Handle() == context_) {
    const GLuint name = texture_;
    glDeleteTextures(1, &name);
  } else if (private_live_contexts.count(context_)) {
    // The context lives but isn't current, so the name is queued under its handle for deletion
    // later.
    private_deleted_textures_by_context[context_].push_back(texture_);
  }
  // A context that has gone took its textures with it.
  texture_ = 0;
  texture_width_ = texture_height_ = 0;
}

}  // namespace RBGL
