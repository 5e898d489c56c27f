#pragma once
// Keeps the GL model-view matrix for the length of a scope: pushed when made,
// popped when the scope ends, also when drawing code in it throws, so that
// no later drawing stands in another's frame. Main thread, with a context
// current.

namespace RBGL {

class RBGLMatrixScope final {
 public:
  RBGLMatrixScope();
  ~RBGLMatrixScope();
  RBGLMatrixScope(const RBGLMatrixScope&) = delete;
  RBGLMatrixScope& operator=(const RBGLMatrixScope&) = delete;
};

}  // namespace RBGL
