#include "GLTestSupport.h"

#include "framework/Graphics.h"

#include <GL/gl.h>

namespace rbgltest {

RGBA ReadPixel(const fw::Ref<RBGL::RBGLContext>& context, int x, int y) {
  context->Bind();
  glFinish();
  uint8_t px[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, static_cast<GLint>(context->Height()) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2], px[3]};
}

fw::Ref<fw::Picture> SolidPicture(int width, int height, fw::Color colour) {
  auto p = fw::New<fw::Picture>(width, height, 32);
  p->Graphics()->SetForeColor(colour);
  p->Graphics()->FillRectangle(0, 0, width, height);
  return p;
}

fw::Ref<RBGL::RBGLContext> ClearedOffscreen(int width, int height) {
  auto ctx = RBGL::RBGLContext::Create(width, height);
  ctx->Bind();
  RBGL::RBGLContext::Clear();
  return ctx;
}

}  // namespace rbgltest
