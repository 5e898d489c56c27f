/*
 * Draws in a context and reads its framebuffer back, so that tests can compare exact pixels and
 * fragment counts. ReadPixel, ClearedOffscreen and DrawCounted bind the context themselves and
 * leave it bound. GL numbers rows from the bottom: ReadPixel flips y, while DrawCounted keeps GL's
 * order, which does not matter to Differing because both its frames have it.
 */
#include "GLTestSupport.h"

#include "framework/graphics/Graphics.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

namespace rbgltest {

RGBA ReadPixel(const fw::Ref<RBGL::RBGLContext>& context, int x, int y) {
  context->Bind();
  glFinish();
  uint8_t px[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // In a context 64 high, y = 0 reads GL's row 63 and y = 63 reads row 0.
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

Drawn DrawCounted(const fw::Ref<RBGL::RBGLContext>& context, const std::function<void()>& draw) {
  context->Bind();
  context->SetClearColor(RBGL::RBGLColor(50, 100, 150, 255));
  RBGL::RBGLContext::Clear();
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_SAMPLES_PASSED, query);
  draw();
  glEndQuery(GL_SAMPLES_PASSED);
  Drawn drawn;
  // Asking for GL_QUERY_RESULT waits until the count is complete.
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &drawn.fragments);
  glDeleteQueries(1, &query);
  const auto w = static_cast<GLsizei>(context->Width()), h = static_cast<GLsizei>(context->Height());
  drawn.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, drawn.pixels.data());
  return drawn;
}

int Differing(const Drawn& a, const Drawn& b, int tolerance) {
  int differ = 0;
  for (std::size_t k = 0; k < a.pixels.size() && k < b.pixels.size(); k += 4)
    for (std::size_t c = 0; c < 3; ++c) differ += std::abs(a.pixels[k + c] - b.pixels[k + c]) > tolerance;
  // A size mismatch adds one, so frames of different sizes never count as equal.
  return differ + static_cast<int>(a.pixels.size() != b.pixels.size());
}

}  // namespace rbgltest
