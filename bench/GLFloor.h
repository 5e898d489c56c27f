#pragma once
// The floors a GL benchmark measures its drawing against, in the same
// process and run, so that its figures hold from one host to another: the
// same textured quads drawn with plain immediate-mode GL in the states the
// library draws them with (blended, modulated by one colour each, the same
// texture objects with their filters), and one full-screen textured quad,
// opaque, unblended and sampled nearest: what covering the target once
// costs this renderer on this host. A ratio to a floor is what a bench's
// aim is stated in; its absolute times vary by half and more between hosts.
// Main thread, with the context to draw into current and its pixel
// projection set (a library graphics bound).

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace benchfloor {

// One textured quad: its corners on the screen (top left, top right,
// bottom right, bottom left of the picture), the texture coordinates of
// its bottom right corner (the top left is at 0, 0) and its colour.
struct Quad {
  GLuint texture = 0;
  float x[4]{}, y[4]{};
  float s1 = 1, t1 = 1;
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A picture of width x height whose top left is at (left, top) in a frame
// placed at (x, y), turned by `radians` and scaled by (sx, sy) about it,
// as a sprite draws its picture from its offset.
inline Quad Placed(GLuint texture, double x, double y, double left, double top, double width, double height,
                   double radians, double sx, double sy) {
  Quad q;
  q.texture = texture;
  const double c = std::cos(radians), n = std::sin(radians);
  const double us[4] = {left, left + width, left + width, left};
  const double vs[4] = {top, top, top + height, top + height};
  for (int k = 0; k < 4; ++k) {
    q.x[k] = static_cast<float>(x + c * sx * us[k] - n * sy * vs[k]);
    q.y[k] = static_cast<float>(y + n * sx * us[k] + c * sy * vs[k]);
  }
  return q;
}

// The library's own record of the bound texture and colour stays true:
// what a floor binds or sends is put back as it was.
class KeptState {
 public:
  KeptState() {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetFloatv(GL_CURRENT_COLOR, colour_);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode_);
    blend_ = glIsEnabled(GL_BLEND) == GL_TRUE;
  }
  ~KeptState() {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    glColor4fv(colour_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode_);
    if (blend_) {
      glEnable(GL_BLEND);
    } else {
      glDisable(GL_BLEND);
    }
  }
  KeptState(const KeptState&) = delete;
  KeptState& operator=(const KeptState&) = delete;

 private:
  GLint texture_ = 0, mode_ = GL_MODULATE;
  GLfloat colour_[4]{};
  bool blend_ = true;
};

// The quads in their order, one run of vertices for each run of quads on
// one texture, blended as the library blends.
inline void DrawQuads(const std::vector<Quad>& quads) {
  const KeptState kept;
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GLuint bound = 0;
  bool open = false;
  for (const Quad& q : quads) {
    if (!open || q.texture != bound) {
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, q.texture);
      bound = q.texture;
      glBegin(GL_QUADS);
      open = true;
    }
    glColor4ub(q.r, q.g, q.b, q.a);
    const float s[4] = {0, q.s1, q.s1, 0}, t[4] = {0, 0, q.t1, q.t1};
    for (int k = 0; k < 4; ++k) {
      glTexCoord2f(s[k], t[k]);
      glVertex2f(q.x[k], q.y[k]);
    }
  }
  if (open) glEnd();
}

// An opaque texture of the target's size, drawn over the whole target.
class FullScreenQuad {
 public:
  FullScreenQuad(int width, int height) : width_(width), height_(height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
      }
    const KeptState kept;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  ~FullScreenQuad() { glDeleteTextures(1, &texture_); }
  FullScreenQuad(const FullScreenQuad&) = delete;
  FullScreenQuad& operator=(const FullScreenQuad&) = delete;

  void Draw() const {
    const KeptState kept;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, texture_);
    const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(w, 0);
    glTexCoord2f(1, 1);
    glVertex2f(w, h);
    glTexCoord2f(0, 1);
    glVertex2f(0, h);
    glEnd();
  }

 private:
  int width_, height_;
  GLuint texture_ = 0;
};

}  // namespace benchfloor
