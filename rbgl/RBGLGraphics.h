#pragma once
// The drawing target: one rectangle of one GL context with its own
// coordinates (origin at the rectangle's top left, y downwards, one unit per
// pixel), a fore colour and an opacity. Every drawing call binds its target
// first, so calls on different targets may be interleaved freely.
//
// This holds the target's state, binding and clipping; the shapes, pictures
// and text are drawn through the members built on top of it.

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLRecords.h"

#include "framework/Ref.h"
#include "framework/Variant.h"

#include <cstdint>
#include <memory>

namespace RBGL {

class RBGLContext;

class RBGLGraphics final : public fw::Object, public std::enable_shared_from_this<RBGLGraphics> {
 public:
  // A target over the whole context, or over the rectangle (x, y, width,
  // height) of it (each cut to its low 32 bits). The new target is bound,
  // so it is the current one. A nil context raises NilObjectException.
  [[nodiscard]] static fw::Ref<RBGLGraphics> Create(const fw::Ref<RBGLContext>& context);
  [[nodiscard]] static fw::Ref<RBGLGraphics> Create(const fw::Ref<RBGLContext>& context, int64_t x,
                                                    int64_t y, int64_t width, int64_t height);
  RBGLGraphics(const RBGLGraphics&) = delete;
  RBGLGraphics& operator=(const RBGLGraphics&) = delete;

  // Makes this target current: its context, scissor box and viewport, the
  // top-left-origin projection, and the fore colour times the opacity.
  // Nothing happens while it already is the current one.
  void Bind();
  // A new target for a sub-rectangle, offset by (x, y) from this one's
  // origin and no larger than this one; it becomes the current one.
  [[nodiscard]] fw::Ref<RBGLGraphics> Clip(int64_t x, int64_t y, int64_t width, int64_t height);
  // The context's Flush.
  void Flush();
  // The context's Handle.
  [[nodiscard]] uint64_t Handle() const noexcept;

  [[nodiscard]] fw::Ref<RBGLContext> Context() const noexcept { return context_; }
  [[nodiscard]] int64_t Width() const noexcept { return rect_.width; }
  [[nodiscard]] int64_t Height() const noexcept { return rect_.height; }
  [[nodiscard]] const private_rect_2ui& private_rect() const noexcept { return rect_; }

  [[nodiscard]] RBGLColor ForeColor() const noexcept { return color_; }
  void SetForeColor(const RBGLColor& colour);
  [[nodiscard]] double Opacity() const noexcept { return opacity_; }
  void SetOpacity(double opacity);

  // Whether this target is the one bound last.
  [[nodiscard]] bool IsCurrent() const noexcept;

 private:
  RBGLGraphics() = default;
  void BindColor() const;

  fw::Ref<RBGLContext> context_;
  private_rect_2ui rect_;
  RBGLColor color_{0, 0, 0, 255};
  double opacity_ = 1.0;
};

}  // namespace RBGL
