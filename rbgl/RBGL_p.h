#pragma once
// The module state of the drawing library and its small shared helpers, for
// the library's own classes (and their tests). Everything here is used on
// the main thread only, so nothing is locked.

#include "framework/base/Dictionary.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace RBGL {

class RBGLContext;
class RBGLGraphics;

// The context made current last by its Bind, held weakly: a context that
// goes away is not kept alive by being current. Nil or dead means none.
extern fw::WeakRef<RBGLContext> private_current_context;
// The drawing target bound last; its Bind does nothing while it is this one.
extern fw::WeakRef<RBGLGraphics> private_current_graphics;
// The text cache of the view being drawn (owned by the view).
extern fw::Ref<fw::Dictionary> private_current_text_cache;
// Texture names released while their context was not current, queued under
// the context's Handle until that context is next fully bound. Only live
// contexts have entries: a context's queue goes with it.
extern std::unordered_map<uint64_t, std::vector<uint32_t>> private_deleted_textures_by_context;
// The Handles of the contexts that exist now. Handles are never reused, so a
// name recorded under a Handle that is not here belongs to a GL context that
// has gone, and with it the texture.
extern std::unordered_set<uint64_t> private_live_contexts;
// The registry of bitmap fonts by name.
extern fw::Ref<fw::Dictionary> private_fonts;

// Whether a framework picture carries transparency in a mask: a 32-bit
// picture whose mask has at least one pixel that is not black.
[[nodiscard]] bool private_has_mask(const fw::Ref<fw::Picture>& picture);

// The value rounded up to a power of two; 0 stays 0, and values above 2^31,
// whose next power of two does not fit, give 0.
[[nodiscard]] uint32_t private_round_to_power_of_two(uint32_t value) noexcept;

// Forgets which context and drawing target are current, so that the next
// drawing call binds again. Called when the toolkit makes a GL context
// current on its own.
void private_forget_current() noexcept;

// Hands the colour last bound to GL; called right after each glBegin.
void private_send_color() noexcept;
// Reads GL's current colour in the context just made current, the colour a
// shape takes until another is bound.
void private_learn_current_color() noexcept;
// Whether the colour the next shape is drawn in (pending or already sent)
// is fully opaque.
[[nodiscard]] bool private_color_opaque() noexcept;
// Whether the colour in force is opaque white (a textured quad then writes its texels as they are).
[[nodiscard]] bool private_color_white() noexcept;
// Whether the current transform draws a quad given in pixel units at one
// pixel per unit, unturned and unmirrored (the projection included).
[[nodiscard]] bool private_transform_is_exact() noexcept;
// Whether a copy of framebuffer pixels draws what quads would: no depth or
// stencil test and no multisampling.
[[nodiscard]] bool private_target_copies_plainly() noexcept;
// Where the corners (x, y) and (x + width, y + height) land in window
// coordinates through the matrices and viewport in force; the viewport in
// vp. False when they cannot be placed.
[[nodiscard]] bool private_project_corners(double x, double y, double width, double height, double& x0, double& y0,
                                           double& x1, double& y1, int32_t vp[4]) noexcept;

// The framebuffers bound now, bound again when it goes, the scissor test
// with them: switched off for its life (a blit is cut by it, a copy is cut
// by hand).
class FramebufferScope {
 public:
  FramebufferScope();
  ~FramebufferScope();
  FramebufferScope(const FramebufferScope&) = delete;
  FramebufferScope& operator=(const FramebufferScope&) = delete;
  // The draw framebuffer that was bound, and whether the scissor test was on.
  [[nodiscard]] uint32_t Draw() const noexcept { return static_cast<uint32_t>(draw_); }
  [[nodiscard]] bool Scissor() const noexcept { return scissor_; }

 private:
  int32_t draw_ = 0, read_ = 0;
  bool scissor_ = false;
};

}  // namespace RBGL
