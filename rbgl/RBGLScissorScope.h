#pragma once
// Keeps the GL scissor test for the length of a scope: made with a box, it
// cuts drawing to that box; when the scope ends, also when drawing code in
// it throws, the box and the test are as they were, so that no later
// drawing is cut to another's box. Main thread, with a context current.

#include <cstdint>

namespace RBGL {

class RBGLScissorScope final {
 public:
  // The box in framebuffer pixels, bottom row first as GL counts them.
  RBGLScissorScope(int32_t x, int32_t y, int32_t width, int32_t height);
  ~RBGLScissorScope();
  RBGLScissorScope(const RBGLScissorScope&) = delete;
  RBGLScissorScope& operator=(const RBGLScissorScope&) = delete;

 private:
  int32_t was_[4]{};
  bool enabled_ = false;
};

}  // namespace RBGL
