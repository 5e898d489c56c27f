#include "rbgl/RBGLGraphics.h"

#include "rbgl/RBGL.h"
#include "rbgl/RBGLContext.h"

#include "framework/Exceptions.h"

#include <GL/gl.h>

#include <algorithm>

namespace RBGL {

fw::Ref<RBGLGraphics> RBGLGraphics::Create(const fw::Ref<RBGLContext>& context) {
  if (context.IsNil()) throw fw::NilObjectException();
  return Create(context, 0, 0, context->Width(), context->Height());
}

fw::Ref<RBGLGraphics> RBGLGraphics::Create(const fw::Ref<RBGLContext>& context, int64_t x, int64_t y,
                                           int64_t width, int64_t height) {
  if (context.IsNil()) throw fw::NilObjectException();
  fw::Ref<RBGLGraphics> g(std::shared_ptr<RBGLGraphics>(new RBGLGraphics()));
  g->context_ = context;
  g->rect_ = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
              static_cast<uint32_t>(height)};
  g->Bind();
  return g;
}

bool RBGLGraphics::IsCurrent() const noexcept {
  return private_current_graphics.Value().get() == this;
}

void RBGLGraphics::Bind() {
  if (IsCurrent()) return;
  context_->Bind();
  const auto h = static_cast<GLint>(context_->Height());
  const GLint gy = h - static_cast<GLint>(rect_.top) - static_cast<GLint>(rect_.height);
  glScissor(static_cast<GLint>(rect_.left), gy, static_cast<GLsizei>(rect_.width),
            static_cast<GLsizei>(rect_.height));
  glViewport(static_cast<GLint>(rect_.left), gy, static_cast<GLsizei>(rect_.width),
             static_cast<GLsizei>(rect_.height));
  context_->SetMatrixAuthographic(0, 0, static_cast<double>(rect_.width),
                                  static_cast<double>(rect_.height), -500, 500);
  BindColor();
  private_current_graphics = fw::Ref<RBGLGraphics>(shared_from_this());
}

void RBGLGraphics::BindColor() const { color_.TimesOpacity(opacity_).Bind(); }

fw::Ref<RBGLGraphics> RBGLGraphics::Clip(int64_t x, int64_t y, int64_t width, int64_t height) {
  return Create(context_, int64_t(rect_.left) + x, int64_t(rect_.top) + y,
                std::min<int64_t>(width, rect_.width), std::min<int64_t>(height, rect_.height));
}

void RBGLGraphics::Flush() { context_->Flush(); }

uint64_t RBGLGraphics::Handle() const noexcept { return context_ ? context_->Handle() : 0; }

void RBGLGraphics::SetForeColor(const RBGLColor& colour) {
  if (colour == color_) return;
  color_ = colour;
  if (IsCurrent()) BindColor();
}

void RBGLGraphics::SetOpacity(double opacity) {
  opacity_ = opacity;
  if (IsCurrent()) BindColor();
}

}  // namespace RBGL
