#include "rbgl/RBGLContext.h"

#include "framework/system/SystemInformation.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace RBGL {

namespace {

// A picture's texture as the library uploads one: RGBA (opaque pictures
// too), or the glyph map's alpha with its smaller levels.
GLuint MakeTexture(GLenum format, int side, bool levels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const int channels = format == GL_ALPHA ? 1 : 4;
  std::vector<uint8_t> texels(static_cast<std::size_t>(side) * side * channels, 0xFF);
  for (int level = 0, size = side; size >= 1 && (level == 0 || levels); ++level, size /= 2)
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), size, size, 0, format, GL_UNSIGNED_BYTE,
                 texels.data());
  return texture;
}

void Sample(GLint minFilter, GLint magFilter, GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// One shape as the library sends a picture's quad: its colour inside the
// batch, then a texture coordinate and a corner for each vertex.
void Quad(double side) {
  static const GLubyte kColour[4] = {255, 255, 255, 255};
  glBegin(GL_QUADS);
  glColor4ubv(kColour);
  glTexCoord2d(0, 0);
  glVertex2d(0, 0);
  glTexCoord2d(1, 0);
  glVertex2d(side, 0);
  glTexCoord2d(1, 1);
  glVertex2d(side, side);
  glTexCoord2d(0, 1);
  glVertex2d(0, side);
  glEnd();
}

// The shape handed to the renderer, and the memory its code generation
// took and freed given back: it runs beside the program's own start, whose
// peak it would otherwise add to.
void Settle() {
  glFinish();
  fw::SystemInformation::ReturnFreeMemory();
}

}  // namespace

void RBGLContext::DrawFirstStates() {
  // As a context of the library's is set up.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 64, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 64, 64);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_FLAT);
  glEnable(GL_TEXTURE_2D);

  const GLuint picture = MakeTexture(GL_RGBA, 64, false);
  const GLuint glyphs = MakeTexture(GL_ALPHA, 64, true);
  // In the order a start needs them.
  // An opaque picture drawn pixel for pixel (the loading screen's backdrop).
  // The immediate-mode batches change their vertex layout after the first
  // few handed to the renderer, which is code of its own: handed over
  // enough times to reach it.
  glBindTexture(GL_TEXTURE_2D, picture);
  Sample(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  glDisable(GL_BLEND);
  for (int i = 0; i < 5; ++i) {
    Quad(8);
    Settle();
  }
  glEnable(GL_BLEND);
  // Text, drawn from the glyph map at half its size.
  glBindTexture(GL_TEXTURE_2D, glyphs);
  Sample(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP);
  Quad(20);
  Settle();
  // A picture scaled or turned (the menu's bugs).
  glBindTexture(GL_TEXTURE_2D, picture);
  Sample(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
  Quad(5);
  Settle();
  // Not drawn here: a picture with transparency drawn pixel for pixel (the
  // logo, the bar, the buttons). The renderer files its code under a key
  // that another context never finds, for reasons not found: it would only
  // cost memory beside the start's own.
  glBindTexture(GL_TEXTURE_2D, 0);

  glDeleteTextures(1, &picture);
  glDeleteTextures(1, &glyphs);
}

}  // namespace RBGL
