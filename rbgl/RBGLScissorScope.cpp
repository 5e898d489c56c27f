/*
 * Reads the old box and test before setting its own and puts both back at the end, so nested
 * scopes must end in reverse order.
 */
#include "rbgl/RBGLScissorScope.h"

#include <GL/gl.h>

namespace RBGL {

RBGLScissorScope::RBGLScissorScope(int32_t x, int32_t y, int32_t width, int32_t height) {
  glGetIntegerv(GL_SCISSOR_BOX, was_);
  enabled_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
}

RBGLScissorScope::~RBGLScissorScope() {
  glScissor(was_[0], was_[1], was_[2], was_[3]);
  if (!enabled_) glDisable(GL_SCISSOR_TEST);
}

}  // namespace RBGL
