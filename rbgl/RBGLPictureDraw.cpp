#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLPicture_p.h"

#include "rbgl/RBGL.h"
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLOptions.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/base/PackedBytes.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace RBGL {

using detail::TexelBox;

namespace {

// Opaque draws pixel for pixel before a picture gets a copy to draw them from.
constexpr uint32_t kPlainDrawsBeforeCopy = 30;
constexpr double kDegreesPerRadian = 57.2957795;

// One textured quad, texture corners (s0, t0) at the top left and (s1, t1)
// at the bottom right.
void TexturedQuad(double left, double top, double right, double bottom, double s0, double t0,
                  double s1, double t1) {
  glBegin(GL_QUADS);
  private_send_color();
  glTexCoord2d(s0, t0);
  glVertex2d(left, top);
  glTexCoord2d(s1, t0);
  glVertex2d(right, top);
  glTexCoord2d(s1, t1);
  glVertex2d(right, bottom);
  glTexCoord2d(s0, t1);
  glVertex2d(left, bottom);
  glEnd();
}

// The same quad with its corners placed on the CPU.
void PlacedQuad(const RBGLPlacement& m, float left, float top, float right, float bottom, double s0, double t0,
                double s1, double t1) {
  const struct {
    float u, v;
    double s, t;
  } corners[] = {{left, top, s0, t0}, {right, top, s1, t0}, {right, bottom, s1, t1}, {left, bottom, s0, t1}};
  glBegin(GL_QUADS);
  private_send_color();
  for (const auto& k : corners) {
    float x = 0, y = 0;
    m.Apply(k.u, k.v, x, y);
    glTexCoord2d(k.s, k.t);
    glVertex2f(x, y);
  }
  glEnd();
}

// Whether the box holds every texel of a texture of these sides.
bool CoversAll(const TexelBox& box, uint32_t width, uint32_t height) noexcept {
  return box.x0 == 0 && box.y0 == 0 && box.x1 == width && box.y1 == height;
}

// Whether a fragment of alpha zero from the bound texture leaves the target
// as it was, under the current GL state: discarded by the alpha test, or
// blended in with nothing of its own and no depth or stencil written.
// `blending` is whether the draw blends.
bool ClearTexelsLeaveNoTrace(bool blending) {
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  // The fragment's alpha is the texel's, or the texel's times the colour's.
  if (mode != GL_MODULATE && mode != GL_REPLACE) return false;
  if (glIsEnabled(GL_ALPHA_TEST)) {
    GLint func = 0;
    GLfloat ref = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    if (func == GL_GREATER && ref >= 0.0f) return true;
  }
  if (!blending || glIsEnabled(GL_COLOR_LOGIC_OP) || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST))
    return false;
  GLint srcRGB = 0, dstRGB = 0, dstAlpha = 0, equationRGB = 0, equationAlpha = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &srcRGB);
  glGetIntegerv(GL_BLEND_DST_RGB, &dstRGB);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRGB);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
  // The source's alpha (zero) times whatever factor adds nothing to the
  // target's alpha; its colour must be weighed by that alpha or by zero,
  // and the target's own kept whole.
  auto keepsTarget = [](GLint f) { return f == GL_ONE_MINUS_SRC_ALPHA || f == GL_ONE; };
  return equationRGB == GL_FUNC_ADD && equationAlpha == GL_FUNC_ADD &&
         (srcRGB == GL_SRC_ALPHA || srcRGB == GL_ZERO) && keepsTarget(dstRGB) && keepsTarget(dstAlpha);
}

// Cuts one side of a quad down to the texture coordinates [lo, hi]: the
// quad runs from p0 to p1 on the screen as its coordinate runs from c0 to
// c1. False when no part of it is left.
bool TrimSide(double lo, double hi, double& p0, double& p1, double& c0, double& c1) {
  if (c0 == c1) return true;
  const double n0 = std::clamp(c0, lo, hi), n1 = std::clamp(c1, lo, hi);
  if (n0 == n1) return false;
  const double scale = (p1 - p0) / (c1 - c0);
  const double q0 = p0 + (n0 - c0) * scale, q1 = p0 + (n1 - c0) * scale;
  p0 = q0, p1 = q1, c0 = n0, c1 = n1;
  return true;
}

// Whole part toward zero as a 32-bit integer, without undefined behaviour
// for values out of range.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

RBGLPlacement RBGLPlacement::Of(float x, float y, float degrees, float sx, float sy) noexcept {
  RBGLPlacement m;
  m.tx = x;
  m.ty = y;
  // Sine and cosine as GL's own rotation takes them, so that a placed quad
  // lands where the matrix would have put it.
  const auto s = degrees == 0.0f ? 0.0f : static_cast<float>(std::sin(degrees * M_PI / 180.0));
  const auto c = degrees == 0.0f ? 1.0f : static_cast<float>(std::cos(degrees * M_PI / 180.0));
  m.a = c * sx;
  m.b = s * sx;
  m.c = -s * sy;
  m.d = c * sy;
  return m;
}

RBGLPlacement RBGLPlacement::Then(const RBGLPlacement& inner) const noexcept {
  RBGLPlacement m;
  m.a = a * inner.a + c * inner.b;
  m.b = b * inner.a + d * inner.b;
  m.c = a * inner.c + c * inner.d;
  m.d = b * inner.c + d * inner.d;
  m.tx = a * inner.tx + c * inner.ty + tx;
  m.ty = b * inner.tx + d * inner.ty + ty;
  return m;
}

bool RBGLPlacement::MovesOnly() const noexcept {
  auto near = [](float p, float q) { return std::fabs(p - q) < 1e-4f; };
  return near(a, 1) && near(b, 0) && near(c, 0) && near(d, 1);
}

void RBGLPicture::DrawQuad(double x, double y, double destWidth, double destHeight, double sourceX,
                           double sourceY, double sourceWidth, double sourceHeight, double orientation,
                           double transformScale, const RBGLPlacement* placement) {
  // A picture without pixels has nothing to show and no texture coordinates.
  if (width_ == 0 || height_ == 0) return;
  const double w = width_, h = height_;
  double s0 = sourceX / w, s1 = sourceWidth / w + s0;
  double t0 = sourceY / h, t1 = sourceHeight / h + t0;
  if (padded_) {
    const double sx = w / actual_width_, sy = h / actual_height_;
    s0 *= sx, s1 *= sx, t0 *= sy, t1 *= sy;
  }
  fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil()) return;
  // A texture first made for a quad sets its sampling quad by quad: its
  // smaller levels wait until a quad is drawn small enough to use them
  // (most never are), which spares a third more memory and their making.
  if (ctx->IsCurrent() && ids_by_context_->find(ctx->Handle()) == ids_by_context_->end())
    private_make_texture(ctx->Handle(), false);
  ctx->SetTexture(*this);
  private_texture_state& state = private_state(ctx->Handle());
  const bool exact =
      (placement == nullptr || placement->MovesOnly()) &&
      private_drawn_exactly(destWidth, destHeight, sourceWidth, sourceHeight, orientation, transformScale);
  if (exact) {
    private_sample(state, private_sampling::Exact);
  } else {
    // Mipmaps only matter where the picture is drawn at under half its
    // size: down to half, the linear filter's four texels still reach every
    // texel the pixel covers, and a second level to blend doubles what each
    // pixel costs the software renderer.
    const double shown = transformScale * std::min(sourceWidth > 0 ? std::fabs(destWidth) / sourceWidth : 0.0,
                                                   sourceHeight > 0 ? std::fabs(destHeight) / sourceHeight : 0.0);
    private_sample(state, mipmapped_ && shown < 0.5 ? private_sampling::Mipmapped : private_sampling::Plain);
  }
  // A picture without alpha in an opaque colour covers what lies under it:
  // blending it would only cost time.
  const bool opaque = !one_bit_transparency_ && exact && (format_ == kRGB || format_ == kLuminance) &&
                      private_color_opaque() && glIsEnabled(GL_BLEND);
  // A placement here only moves the quad (else it would not be exact).
  const double placedX = placement ? x + placement->tx : x, placedY = placement ? y + placement->ty : y;
  if (opaque && format_ == kRGB && private_color_white() &&
      private_copy_into_framebuffer(placedX, placedY, sourceX, sourceY, sourceWidth, sourceHeight))
    return;
  // Whether clear texels draw nothing here, asked only of pictures whose
  // clear texels are known and sampled without mipmaps, and that have some
  // clear texels at their edges (the answer changes nothing else; it takes
  // the renderer a round of state queries for each draw).
  const bool clearLeavesNoTrace = !opaque && data_ && data_->coverage && !CoversAll(*data_->coverage, actual_width_, actual_height_) &&
                                  state.sampling != private_sampling::Mipmapped &&
                                  ClearTexelsLeaveNoTrace(!one_bit_transparency_ && glIsEnabled(GL_BLEND));
  // The quad itself, cut down (as texture coordinates and on the screen)
  // to the part of the picture that shows.
  double left = x, top = y, right = x + destWidth, bottom = y + destHeight;
  if (!private_trim(left, top, right, bottom, s0, t0, s1, t1, clearLeavesNoTrace)) return;
  private_clamp_to_edge(state, private_border_unseen(state, clearLeavesNoTrace));
  if (opaque) glDisable(GL_BLEND);

  const bool rotated = std::fabs(orientation) > 0.0001;
  // A turn is placed on the CPU like a caller's placement: a change of the
  // model-view matrix for each quad would end the renderer's batch of quads
  // there, and cost it a draw of its own.
  if (placement || rotated) {
    RBGLPlacement m = placement ? *placement : RBGLPlacement{};
    if (rotated) {
      const auto cx = static_cast<float>(x + TruncToInt32(destWidth) / 2);
      const auto cy = static_cast<float>(y + TruncToInt32(destHeight) / 2);
      m = m.Then(RBGLPlacement::Of(cx, cy, static_cast<float>(orientation * kDegreesPerRadian), 1, 1))
              .Then(RBGLPlacement::Of(-cx, -cy, 0, 1, 1));
    }
    if (one_bit_transparency_) glDisable(GL_BLEND);
    PlacedQuad(m, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
               static_cast<float>(bottom), s0, t0, s1, t1);
    if (one_bit_transparency_ || opaque) glEnable(GL_BLEND);
    return;
  }
  if (one_bit_transparency_) glDisable(GL_BLEND);
  TexturedQuad(left, top, static_cast<float>(right), static_cast<float>(bottom), s0, t0, s1, t1);
  if (one_bit_transparency_ || opaque) glEnable(GL_BLEND);
}

std::optional<std::array<uint32_t, 4>> RBGLPicture::ShownBox(double scale) const {
  if (width_ == 0 || height_ == 0 || !data_ || !data_->coverage) return std::nullopt;
  // Smaller levels spread texels beyond the box (DrawQuad's choice of them).
  if (mipmapped_ && scale < 0.5) return std::nullopt;
  const TexelBox& box = *data_->coverage;
  if (box.x0 == box.x1 || !ClearTexelsLeaveNoTrace(!one_bit_transparency_ && glIsEnabled(GL_BLEND))) return std::nullopt;
  return std::array<uint32_t, 4>{box.x0 > 0 ? box.x0 - 1 : 0, box.y0 > 0 ? box.y0 - 1 : 0,
                                 std::min(width_, box.x1 + 1), std::min(height_, box.y1 + 1)};
}

bool RBGLPicture::private_trim(double& left, double& top, double& right, double& bottom, double& s0, double& t0,
                               double& s1, double& t1, bool clearLeavesNoTrace) const {
  if (!clearLeavesNoTrace) return true;
  const TexelBox& box = *data_->coverage;
  const double w = actual_width_, h = actual_height_;
  if (CoversAll(box, actual_width_, actual_height_)) return true;
  // Only a quad within the texture: past its edges the texture repeats.
  for (const double c : {s0, s1, t0, t1})
    if (!(c >= 0.0 && c <= 1.0)) return true;
  if (box.x0 == box.x1) return false;
  // A filtered sample reaches into the texels on either side of the one it
  // falls in: the cut keeps one texel more all round. Where the texture
  // repeats and the shown texels reach its edge, the filter carries them
  // over to the far side, so that way the quad stays whole.
  auto repeats = [](uint32_t wrap) {
    return wrap != GL_CLAMP && wrap != GL_CLAMP_TO_EDGE && wrap != GL_CLAMP_TO_BORDER;
  };
  if (!(repeats(wrapx_) && (box.x0 == 0 || box.x1 == actual_width_)) &&
      !TrimSide((box.x0 - 1.0) / w, (box.x1 + 1.0) / w, left, right, s0, s1))
    return false;
  if (!(repeats(wrapy_) && (box.y0 == 0 || box.y1 == actual_height_)) &&
      !TrimSide((box.y0 - 1.0) / h, (box.y1 + 1.0) / h, top, bottom, t0, t1))
    return false;
  return true;
}

bool RBGLPicture::private_edges_clear() const noexcept {
  if (!data_ || !data_->coverage) return false;
  const TexelBox& box = *data_->coverage;
  return box.x0 == box.x1 || (box.x0 >= 1 && box.y0 >= 1 && box.x1 < actual_width_ && box.y1 < actual_height_);
}

bool RBGLPicture::private_border_unseen(const private_texture_state& state, bool clearLeavesNoTrace) const noexcept {
  // Nearest sampling never reaches past the edge texels.
  if (state.sampling == private_sampling::Exact) return true;
  // The edges of the smaller levels are not known to be clear.
  if (state.sampling == private_sampling::Mipmapped) return false;
  const auto nearest = static_cast<uint32_t>(RBGLScalingMode::Nearest);
  if (downscaling_ == nearest && upscaling_ == nearest) return true;
  // A linear sample past the edge weighs the border with edge texels. Where
  // those are clear, it is clear both ways, and clear draws nothing.
  return clearLeavesNoTrace && private_edges_clear();
}

void RBGLPicture::private_clamp_to_edge(private_texture_state& state, bool edge) const {
  if (edge == state.edgeClamped || (wrapx_ != GL_CLAMP && wrapy_ != GL_CLAMP)) return;
  state.edgeClamped = edge;
  private_wrap_parameters(state);
}

void RBGLPicture::private_wrap_parameters(const private_texture_state& state) const {
  auto mode = [&state](uint32_t wrap) {
    return static_cast<GLint>(state.edgeClamped && wrap == GL_CLAMP ? GL_CLAMP_TO_EDGE : wrap);
  };
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode(wrapx_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode(wrapy_));
}

namespace {

// A blit of w x h pixels from the copy's texels at (sx, sy) to the
// framebuffer at (dx, dy), both from the bottom left.
struct CopyRect {
  GLint sx, sy, dx, dy, w, h;
};

// The rectangle cut to a box of the framebuffer, as the quad would have
// been: a copy is cut by neither the viewport nor the scissor box.
void CutTo(CopyRect& r, GLint left, GLint bottom, GLint right, GLint top) {
  if (r.dx < left) r.sx += left - r.dx, r.w -= left - r.dx, r.dx = left;
  if (r.dy < bottom) r.sy += bottom - r.dy, r.h -= bottom - r.dy, r.dy = bottom;
  r.w = std::min(r.w, right - r.dx);
  r.h = std::min(r.h, top - r.dy);
}

}  // namespace

bool RBGLPicture::private_copy_into_framebuffer(double x, double y, double sourceX, double sourceY, double width,
                                                double height) {
  // Pixel for pixel, a quad of an opaque picture in opaque white writes the
  // texels as they are: the same as a copy, which costs the software
  // renderer a fraction of the quad. Tests and a multisampled target would
  // make the two differ; they keep the quad.
  auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
  if (!whole(sourceX) || !whole(sourceY) || !whole(width) || !whole(height) || width < 1 || height < 1) return false;
  if (!private_target_copies_plainly()) return false;

  // Where the rectangle lands in the framebuffer, through the matrices and
  // the viewport in force.
  GLint vp[4];
  double wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
  if (!private_project_corners(x, y, width, height, wx0, wy0, wx1, wy1, vp)) return false;
  // Only a top-left projection: the picture's top row the highest.
  if (!whole(wx0) || !whole(wy0) || !whole(wx1) || !whole(wy1) || std::round(wx1 - wx0) != width ||
      std::round(wy0 - wy1) != height)
    return false;

  fw::Ref<RBGLContext> ctx = private_current_context.Value();
  if (ctx.IsNil()) return false;
  const FramebufferScope bindings;
  const GLuint reader = ctx->private_read_framebuffer();
  const GLuint copy = private_framebuffer_copy(ctx->Handle(), reader, bindings.Draw());
  if (copy == 0) return false;

  const auto H = static_cast<GLint>(height_);
  CopyRect r{static_cast<GLint>(std::lround(sourceX)),
             H - static_cast<GLint>(std::lround(sourceY + height)),
             static_cast<GLint>(std::lround(wx0)),
             static_cast<GLint>(std::lround(wy1)),
             static_cast<GLint>(std::lround(width)),
             static_cast<GLint>(std::lround(height))};
  CutTo(r, vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]);
  if (bindings.Scissor()) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    CutTo(r, box[0], box[1], box[0] + box[2], box[1] + box[3]);
  }
  // Within the picture's own texels only.
  if (r.sx < 0 || r.sy < 0 || r.sx + r.w > static_cast<GLint>(width_) || r.sy + r.h > H) return false;
  if (r.w > 0 && r.h > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
    glBlitFramebuffer(r.sx, r.sy, r.sx + r.w, r.sy + r.h, r.dx, r.dy, r.dx + r.w, r.dy + r.h, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  return true;
}

uint32_t RBGLPicture::private_framebuffer_copy(uint64_t context, uint32_t reader, uint32_t drawFramebuffer) {
  auto& copies = copies_by_context_->by_context;
  if (const auto it = copies.find(context); it != copies.end()) return it->second;
  // The copy costs memory and a one-off turn: it is made for a picture
  // drawn so again and again (a backdrop), not for one drawn a few times.
  // Made on the GPU from the picture's texture (bound by the caller),
  // turned over as the framebuffer holds rows.
  const auto texture = ids_by_context_->find(context);
  if (++copies_by_context_->plain_draws < kPlainDrawsBeforeCopy || texture == ids_by_context_->end()) return 0;
  const auto W = static_cast<GLint>(width_), H = static_cast<GLint>(height_);
  GLuint name = 0, writer = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, texture->second);
  glGenFramebuffers(1, &writer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, writer);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->second, 0);
  const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                        glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) glBlitFramebuffer(0, 0, W, H, 0, H, W, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  glDeleteFramebuffers(1, &writer);
  if (!complete) {
    glDeleteTextures(1, &name);
    return 0;
  }
  copies.emplace(context, name);
  private_count_textures(1);
  return name;
}

void RBGLPicture::private_sample(private_texture_state& state, private_sampling sampling) const {
  if (sampling == state.sampling) return;
  if (sampling == private_sampling::Mipmapped && !state.levels && !private_make_levels(state)) {
    // Without smaller levels the plain filter is what a picture that has
    // none draws with.
    sampling = private_sampling::Plain;
    if (sampling == state.sampling) return;
  }
  private_filters(sampling);
  state.sampling = sampling;
}

void RBGLPicture::private_filters(private_sampling sampling) const {
  const bool linear = downscaling_ == static_cast<uint32_t>(RBGLScalingMode::Linear);
  GLint minFilter = static_cast<GLint>(downscaling_), magFilter = static_cast<GLint>(upscaling_);
  if (sampling == private_sampling::Mipmapped) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  if (sampling == private_sampling::Exact) minFilter = magFilter = GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

bool RBGLPicture::private_drawn_exactly(double destWidth, double destHeight, double sourceWidth, double sourceHeight,
                                        double orientation, double transformScale) const {
  return std::fabs(orientation) <= 0.0001 && transformScale == 1.0 && destWidth == sourceWidth &&
         destHeight == sourceHeight &&
         std::floor(sourceWidth) == sourceWidth && std::floor(sourceHeight) == sourceHeight &&
         private_transform_is_exact();
}

private_draw_options RBGLPicture::private_read_draw_options(const std::vector<fw::Variant>& options) {
  private_draw_options d;
  // No options read as all defaults: the common case builds no option set.
  if (options.empty()) return d;
  static const std::vector<std::string> one = {"Orientation"};
  static const std::vector<std::string> three = {"DestWidth", "DestHeight", "Orientation"};
  static const std::vector<std::string> seven = {"DestWidth",   "DestHeight",   "SourceX",    "SourceY",
                                                  "SourceWidth", "SourceHeight", "Orientation"};
  const auto& keys = options.size() <= 1 ? one : options.size() <= 3 ? three : seven;
  // Plain numbers, no more than there are names, are the names' values in
  // order: what the option set would hold, without building one for each
  // draw.
  if (options.size() <= keys.size() &&
      std::all_of(options.begin(), options.end(), [](const fw::Variant& v) { return v.IsNumeric(); })) {
    std::optional<double> given[7];
    for (std::size_t i = 0; i < options.size(); ++i) given[i] = options[i].DoubleValue();
    const std::size_t last = keys.size() - 1;
    if (keys.size() >= 3) {
      d.dest_width = given[0];
      d.dest_height = given[1];
    }
    if (keys.size() == 7) {
      d.source_x = given[2].value_or(0.0);
      d.source_y = given[3].value_or(0.0);
      d.source_width = given[4];
      d.source_height = given[5];
    }
    d.orientation = given[last].value_or(0.0);
    return d;
  }
  return private_draw_options_of(RBGLOptions(options, keys));
}

private_draw_options RBGLPicture::private_draw_options_of(const RBGLOptions& o) {
  private_draw_options d;
  auto given = [&o](const char* key) -> std::optional<double> {
    if (!o.HasKey(key)) return std::nullopt;
    return o.Lookup(key).DoubleValue();
  };
  d.dest_width = given("DestWidth");
  d.dest_height = given("DestHeight");
  d.source_x = given("SourceX").value_or(0.0);
  d.source_y = given("SourceY").value_or(0.0);
  d.source_width = given("SourceWidth");
  d.source_height = given("SourceHeight");
  d.orientation = given("Orientation").value_or(0.0);
  return d;
}

void RBGLPicture::DrawInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y,
                           const std::vector<fw::Variant>& options) {
  if (graphics.IsNil()) throw fw::NilObjectException();
  private_draw_into(*graphics, x, y, private_read_draw_options(options));
}

void RBGLPicture::private_draw_into(RBGLGraphics& graphics, double x, double y, const private_draw_options& o) {
  graphics.Bind();
  const double w = width_, h = height_;
  DrawQuad(x, y, o.dest_width.value_or(w), o.dest_height.value_or(h), o.source_x, o.source_y,
           o.source_width.value_or(w), o.source_height.value_or(h), o.orientation, o.transform_scale, o.placement);
}

void RBGLPicture::TileInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y, double width,
                           double height, const std::vector<fw::Variant>& options) {
  if (graphics.IsNil()) throw fw::NilObjectException();
  double offsetX = 0, offsetY = 0;
  if (!options.empty()) {
    static const std::vector<std::string> keys = {"OffsetX", "OffsetY"};
    RBGLOptions o(options, keys);
    offsetX = o.Value("OffsetX", 0.0).DoubleValue();
    offsetY = o.Value("OffsetY", 0.0).DoubleValue();
  }
  graphics->Bind();
  if (width_ == 0 || height_ == 0) return;
  const double W = width_, H = height_;

  if (!padded_) {
    // The texture holds exactly the picture: one quad, GL repeats it.
    fw::Ref<RBGLContext> ctx = private_current_context.Value();
    if (ctx.IsNil()) return;
    fw::Ref<RBGLPicture> previous = ctx->Texture();
    ctx->SetTexture(*this);
    // Tiles are drawn at the picture's own size: pixel for pixel when the
    // transform keeps them so, else without mipmaps.
    const bool exact = private_transform_is_exact();
    private_texture_state& state = private_state(ctx->Handle());
    private_sample(state, exact ? private_sampling::Exact : private_sampling::Plain);
    const bool opaque = !one_bit_transparency_ && exact && (format_ == kRGB || format_ == kLuminance) &&
                        private_color_opaque() && glIsEnabled(GL_BLEND);
    if (opaque) glDisable(GL_BLEND);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const auto s0 = static_cast<float>(offsetX / W), t0 = static_cast<float>(offsetY / H);
    const auto s1 = static_cast<float>(width / W + s0), t1 = static_cast<float>(height / H + t0);
    const auto right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
    TexturedQuad(x, y, right, bottom, s0, t0, s1, t1);
    if (opaque) glEnable(GL_BLEND);
    // The picture's own wrap modes again: a later plain draw of it must
    // not sample its edges as repeated.
    private_wrap_parameters(state);
    ctx->SetTexture(previous);
    return;
  }

  // Padded: repeating would show the padding, so the rectangle is covered
  // piece by piece. Negative offsets wrap as in the repeat path, and pieces
  // never reach outside the rectangle.
  if (!std::isfinite(offsetX) || !std::isfinite(offsetY) || !std::isfinite(width) ||
      !std::isfinite(height) || width <= 0 || height <= 0)
    return;
  const double rx = offsetX - std::floor(offsetX / W) * W;
  const double ry = offsetY - std::floor(offsetY / H) * H;
  const float wf = static_cast<float>(std::min(W - rx, width));
  const float hf = static_cast<float>(std::min(H - ry, height));
  const float remW = static_cast<float>(width - wf), remH = static_cast<float>(height - hf);
  const double nx = std::floor(remW / W), ny = std::floor(remH / H);
  const float wl = static_cast<float>(remW - static_cast<float>(W * static_cast<float>(nx)));
  const float hl = static_cast<float>(remH - static_cast<float>(H * static_cast<float>(ny)));
  const float x1 = static_cast<float>(x + wf), xl = static_cast<float>(x + width - wl);
  const float y1 = static_cast<float>(y + hf), yl = static_cast<float>(y + height - hl);

  auto piece = [&](double px, double py, double pw, double ph, double sx, double sy) {
    if (pw > 0 && ph > 0) DrawQuad(px, py, pw, ph, sx, sy, pw, ph, 0);
  };
  piece(x, y, wf, hf, rx, ry);
  piece(xl, y, wl, hf, 0, ry);
  piece(xl, yl, wl, hl, 0, 0);
  piece(x, yl, wf, hl, rx, 0);
  for (int64_t i = 0; i < static_cast<int64_t>(nx); ++i) {
    const auto cx = static_cast<float>(x1 + i * W);
    piece(cx, y, W, hf, 0, ry);
    piece(cx, yl, W, hl, 0, 0);
  }
  for (int64_t k = 0; k < static_cast<int64_t>(ny); ++k) {
    const auto top = static_cast<float>(y1 + k * H);
    piece(x, top, wf, H, rx, 0);
    piece(xl, top, wl, H, 0, 0);
    for (int64_t j = 0; j < static_cast<int64_t>(nx); ++j) piece(x1 + j * W, top, W, H, 0, 0);
  }
}

}  // namespace RBGL
