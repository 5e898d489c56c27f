/*
 * Records what a drawing function sends to OpenGL as a list of primitives with their window
 * coordinates, instead of rendering it. Feedback runs the function in feedback mode and decodes
 * the returned values; DistinctVertices reduces such a list to its separate points. A context must
 * be current.
 */
#include "GLFeedback.h"

#include <GL/gl.h>

#include <cmath>

namespace rbgltest {

std::vector<FeedbackPrimitive> Feedback(int contextHeight, const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 16);
  // OpenGL wants the buffer set before feedback mode is entered. GL_2D stores just x and y for
  // each vertex.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
  (void)glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  std::vector<FeedbackPrimitive> out;
  auto vertex = [&](GLint& i) {
    // OpenGL counts y from the bottom, so it is turned round to count from the top.
    FeedbackVertex v{buffer[static_cast<std::size_t>(i)], contextHeight - buffer[static_cast<std::size_t>(i) + 1]};
    i += 2;
    return v;
  };
  // If the buffer overflowed, n is negative and the result is empty.
  for (GLint i = 0; i < n;) {
    const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
    FeedbackPrimitive p;
    switch (token) {
      case GL_POINT_TOKEN:
        p.kind = FeedbackPrimitive::Point;
        p.vertices.push_back(vertex(i));
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        p.kind = FeedbackPrimitive::Line;
        p.vertices.push_back(vertex(i));
        p.vertices.push_back(vertex(i));
        break;
      case GL_POLYGON_TOKEN: {
        p.kind = FeedbackPrimitive::Polygon;
        const auto count = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
        for (GLint k = 0; k < count; ++k) p.vertices.push_back(vertex(i));
        break;
      }
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        p.kind = token == GL_BITMAP_TOKEN ? FeedbackPrimitive::Bitmap : FeedbackPrimitive::Pixels;
        p.vertices.push_back(vertex(i));
        break;
      case GL_PASS_THROUGH_TOKEN:
        ++i;
        continue;
      default:
        // The length of an unknown token's data is not known, so reading stops with what was
        // found.
        return out;
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<FeedbackVertex> DistinctVertices(const std::vector<FeedbackPrimitive>& primitives) {
  std::vector<FeedbackVertex> out;
  for (const FeedbackPrimitive& p : primitives) {
    for (const FeedbackVertex& v : p.vertices) {
      bool seen = false;
      // Points closer than 0.001 on both axes count as one, which absorbs rounding.
      for (const FeedbackVertex& o : out) seen = seen || (std::abs(o.x - v.x) < 1e-3 && std::abs(o.y - v.y) < 1e-3);
      if (!seen) out.push_back(v);
    }
  }
  return out;
}

}  // namespace rbgltest
