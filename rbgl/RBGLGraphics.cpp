/*
 * Draws shapes, pictures, icons and text into one rectangle of a GL context, in coordinates that
 * start at the rectangle's top left corner. Drawing calls first make the target current, which
 * sets scissor, viewport, matrix and colour; shapes do so through ShapePrologue, which also drops
 * the texture. Pictures set a colour of their own and then put the target's back. Text is set on
 * one template per target and drawn from a cache of finished blocks. rect_ counts from the
 * context's top but GL window positions from its bottom, so these are flipped.
 */
#include "rbgl/RBGLGraphics.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLOptions.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLText.h"

#include "framework/graphics/AlertIcon.h"
#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace RBGL {

namespace {

constexpr double kTwoPi = 6.28318531;
constexpr double kHalfPi = 1.57079633;
constexpr int64_t kDefault = kDefaultSize;
// The count a cached text block gets when it is made and again each time DrawString finds it.
constexpr int64_t kTextLife = 5;
// Segments of an oval, and of each corner of a rounded rectangle, grow with
// the shape but stop here: far beyond any screen's need, and small enough
// that a single-precision angle still moves at every step. Without the
// bound an absurd or infinite size never finishes drawing.
constexpr double kMostSegments = 65536;

// Made on first use, so the icons go at exit before the module state their
// pictures' destructors look at.
std::array<fw::Ref<RBGLPicture>, 3>& Icons() {
  static std::array<fw::Ref<RBGLPicture>, 3> icons;
  return icons;
}

// Positional option names of DrawPicture, by the number of values given.
const std::vector<std::string>& PictureKeys(std::size_t count) {
  static const std::vector<std::string> k1 = {"Blend"};
  static const std::vector<std::string> k2 = {"Orientation", "Blend"};
  static const std::vector<std::string> k3 = {"DestWidth", "DestHeight", "Blend"};
  static const std::vector<std::string> k4 = {"DestWidth", "DestHeight", "Orientation", "Blend"};
  static const std::vector<std::string> k7 = {"DestWidth",   "DestHeight",   "SourceX", "SourceY",
                                              "SourceWidth", "SourceHeight", "Blend"};
  static const std::vector<std::string> k8 = {"DestWidth",   "DestHeight",   "SourceX",     "SourceY",
                                              "SourceWidth", "SourceHeight", "Orientation", "Blend"};
  // A count without its own list takes the next longer one: five values are read as DestWidth,
  // DestHeight, SourceX, SourceY and SourceWidth. Blend stands last in each list, so it is set by
  // position only when the list is full.
  switch (count) {
    case 0:
    case 1:
      return k1;
    case 2:
      return k2;
    case 3:
      return k3;
    case 4:
      return k4;
    case 5:
    case 6:
    case 7:
      return k7;
    default:
      return k8;
  }
}

// FNV-1a: any function of the text serves, as long as equal texts agree.
uint64_t TextHash(const std::string& text) noexcept {
  uint64_t h = 1469598103934665603ULL;
  // Read as unsigned, so bytes above 127 enter as 128 to 255 whether or not char is signed.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// The overloads let PolygonImpl pick the GL call by its point type.
void Vertex(double x, double y) { glVertex2d(x, y); }
void Vertex(float x, float y) { glVertex2f(x, y); }
void Vertex(int64_t x, int64_t y) { glVertex2i(static_cast<GLint>(x), static_cast<GLint>(y)); }

}  // namespace

fw::Ref<RBGLGraphics> RBGLGraphics::Create(const fw::Ref<RBGLContext>& context) {
  if (context.IsNil()) throw fw::NilObjectException();
  return Create(context, 0, 0, context->Width(), context->Height());
}

fw::Ref<RBGLGraphics> RBGLGraphics::Create(const fw::Ref<RBGLContext>& context, int64_t x, int64_t y,
                                           int64_t width, int64_t height) {
  if (context.IsNil()) throw fw::NilObjectException();
  // Held by a Ref before Bind runs, because Bind calls shared_from_this.
  fw::Ref<RBGLGraphics> g(std::shared_ptr<RBGLGraphics>(new RBGLGraphics()));
  g->context_ = context;
  g->rect_ = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
              static_cast<uint32_t>(height)};
  g->Bind();
  return g;
}

bool RBGLGraphics::IsCurrent() const noexcept {
  return private_current_graphics.Is(this);
}

void RBGLGraphics::Bind() {
  // A current target is taken to have its GL state still in place. Whatever changes that state in
  // between, as ClearRect does with the scissor box, must restore it.
  if (IsCurrent()) return;
  // The context comes first, since the GL calls below act on whichever context is current.
  context_->Bind();
  const auto h = static_cast<GLint>(context_->Height());
  // The rectangle's lower edge counted from the bottom: in a context 600 high, a top of 50 and a
  // height of 200 give 350.
  const GLint gy = h - static_cast<GLint>(rect_.top) - static_cast<GLint>(rect_.height);
  glScissor(static_cast<GLint>(rect_.left), gy, static_cast<GLsizei>(rect_.width),
            static_cast<GLsizei>(rect_.height));
  glViewport(static_cast<GLint>(rect_.left), gy, static_cast<GLsizei>(rect_.width),
             static_cast<GLsizei>(rect_.height));
  // Runs from 0, 0 to the rectangle's own size, which is why shapes need not add its position.
  context_->SetMatrixAuthographic(0, 0, static_cast<double>(rect_.width),
                                  static_cast<double>(rect_.height), -500, 500);
  BindColor();
  // Recorded last, so a target whose binding throws is not taken for current.
  private_current_graphics = fw::Ref<RBGLGraphics>(shared_from_this());
}

void RBGLGraphics::BindColor() const { color_.TimesOpacity(opacity_).Bind(); }

fw::Ref<RBGLGraphics> RBGLGraphics::Clip(int64_t x, int64_t y, int64_t width, int64_t height) {
  // Offsets add up, so clips can be nested: 10, 20 inside a target at 100, 50 lies at 110, 70.
  // Create binds the new target at once; this one becomes current again with its next drawing
  // call.
  return Create(context_, int64_t(rect_.left) + x, int64_t(rect_.top) + y,
                std::min<int64_t>(width, rect_.width), std::min<int64_t>(height, rect_.height));
}

void RBGLGraphics::ClearRect(int64_t x, int64_t y, int64_t width, int64_t height) {
  Bind();
  // Beyond the right or bottom edge the sizes below would be zero or negative, and GL refuses a
  // negative scissor size.
  if (x >= Width() || y >= Height()) return;
  const int64_t w = std::min(width, Width() - x);
  const int64_t h = std::min(height, Height() - y);
  const int64_t H = context_->Height();
  // Clearing is limited by the scissor box and ignores the matrix, so the box is narrowed to the
  // area. In a context 600 high with top 50, y 10 and h 30, its lower edge is 510.
  glScissor(static_cast<GLint>(rect_.left + x), static_cast<GLint>(H - rect_.top - y - h), static_cast<GLsizei>(w),
            static_cast<GLsizei>(h));
  RBGLContext::Clear(static_cast<int32_t>(kDefault));
  // Put back by hand, because Bind returns early while this target is current.
  glScissor(static_cast<GLint>(rect_.left), static_cast<GLint>(H - rect_.top - rect_.height),
            static_cast<GLsizei>(rect_.width), static_cast<GLsizei>(rect_.height));
}

void RBGLGraphics::Flush() { context_->Flush(); }

uint64_t RBGLGraphics::Handle() const noexcept { return context_ ? context_->Handle() : 0; }

void RBGLGraphics::SetForeColor(const RBGLColor& colour) {
  if (colour == color_) return;
  color_ = colour;
  // A target that is not current only keeps the colour; its next Bind sends it. SetOpacity works
  // the same way.
  if (IsCurrent()) BindColor();
}

void RBGLGraphics::SetOpacity(double opacity) {
  // NaN is ignored, so it never gets multiplied into the colour.
  if (opacity == opacity_ || std::isnan(opacity)) return;
  opacity_ = opacity;
  if (IsCurrent()) BindColor();
}

void RBGLGraphics::SetPenWidth(double value) {
  pen_width_ = static_cast<float>(value);
  // Both setters refresh this flag. A pen of exactly 1 by 1 is drawn with GL lines, other pens as
  // filled areas.
  pixel_pen_ = pen_width_ == 1.0f && pen_height_ == 1.0f;
}

void RBGLGraphics::SetPenHeight(double value) {
  pen_height_ = static_cast<float>(value);
  pixel_pen_ = pen_width_ == 1.0f && pen_height_ == 1.0f;
}

// ---- Shapes ----

void RBGLGraphics::ShapePrologue() {
  Bind();
  // A texture left bound by a picture or a glyph map would otherwise show in the shape.
  context_->SetTexture(nullptr);
  // Rectangles are drawn without a glBegin of ours.
  private_send_color();
}

void RBGLGraphics::FillRect(double x, double y, double width, double height) {
  ShapePrologue();
  glRectd(x, y, x + width, y + height);
}

void RBGLGraphics::DrawRect(double x, double y, double width, double height) {
  ShapePrologue();
  const double pw = pen_width_, ph = pen_height_, r = x + width, b = y + height;
  // The strip runs round the frame in pairs of outer and inner corners, and repeats the first pair
  // to close it. The border lies inside the rectangle: for one 10 by 10 at 0, 0 with a pen of 2,
  // the inner edge goes from 2 to 8.
  glBegin(GL_QUAD_STRIP);
  private_send_color();
  glVertex2d(x, y);
  glVertex2d(x + pw, y + ph);
  glVertex2d(r, y);
  glVertex2d(r - pw, y + ph);
  glVertex2d(r, b);
  glVertex2d(r - pw, b - ph);
  glVertex2d(x, b);
  glVertex2d(x + pw, b - ph);
  glVertex2d(x, y);
  glVertex2d(x + pw, y + ph);
  glEnd();
}

void RBGLGraphics::DrawLine(double x1, double y1, double x2, double y2) {
  ShapePrologue();
  const double pw = pen_width_, ph = pen_height_;
  if (x1 == x2 || y1 == y2) {
    // The pen hangs right of and below the points, and both ends are covered: from 2, 5 to 8, 5 a
    // pen of 1 fills x 2 to 9 and y 5 to 6.
    glRectd(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + pw, std::max(y1, y2) + ph);
    return;
  }
  if (pixel_pen_) {
    glBegin(GL_LINES);
    private_send_color();
    glVertex2d(x1 - 0.5, y1 - 0.5);
    glVertex2d(x2 - 0.5, y2 - 0.5);
    glEnd();
    return;
  }
  // The lower right corners of the pen's rectangle at either end, cut to whole coordinates.
  const double X1 = std::trunc(x1 + pw), Y1 = std::trunc(y1 + ph);
  const double X2 = std::trunc(x2 + pw), Y2 = std::trunc(y2 + ph);
  glBegin(GL_POLYGON);
  private_send_color();
  // The outline spans the pen's rectangles at both ends with six corners, and the line's direction
  // decides which six. From 0, 0 to 10, 10 with a pen of 2 they are 0,0 2,0 12,10 12,12 10,12 0,2.
  // GL_POLYGON needs them in order around a convex shape, hence a case for each direction.
  if (x1 < x2 && y1 < y2) {
    Vertex(x1, y1), Vertex(X1, y1), Vertex(X2, y2), Vertex(X2, Y2), Vertex(x2, Y2), Vertex(x1, Y1);
  } else if (x1 < x2) {
    Vertex(x1, y1), Vertex(x2, y2), Vertex(X2, y2), Vertex(X2, Y2), Vertex(X1, Y1), Vertex(x1, Y1);
  } else if (y1 < y2) {
    Vertex(x1, y1), Vertex(X1, y1), Vertex(X1, Y1), Vertex(X2, Y2), Vertex(x2, Y2), Vertex(x2, y2);
  } else {
    Vertex(X1, y1), Vertex(X1, Y1), Vertex(x1, Y1), Vertex(x2, Y2), Vertex(x2, y2), Vertex(X2, y2);
  }
  glEnd();
}

void RBGLGraphics::DrawOvalPoints(double x, double y, double width, double height, bool fill) {
  ShapePrologue();
  // About one segment for every two units of outline, and at least 16: an oval 100 by 100 gets
  // floor(157.08), so 157. A NaN size gives 16, because max keeps its first argument when the
  // comparison fails.
  const double n = std::min(kMostSegments, std::floor(std::max(16.0, ((width + height) * 0.5) * kTwoPi * 0.25)));
  const double step = kTwoPi / n;
  const double rx = width * 0.5, ry = height * 0.5, cx = x + rx, cy = y + ry;
  if (fill) {
    glBegin(GL_POLYGON);
    private_send_color();
    // Stops short of angle zero, which is the starting point again; the polygon closes by itself.
    for (double a = kTwoPi; a >= 0.0001; a -= step) glVertex2d(cx + std::sin(a) * rx, cy + std::cos(a) * ry);
    glEnd();
  } else if (pixel_pen_) {
    glBegin(GL_LINE_LOOP);
    private_send_color();
    // A GL line is centred on its path, so the radii are half a pixel smaller to keep it within
    // the rectangle.
    for (double a = kTwoPi; a >= -0.0001; a -= step)
      glVertex2d(cx + std::sin(a) * (rx - 0.5), cy + std::cos(a) * (ry - 0.5));
    glEnd();
  } else {
    // The ring's inner edge lies one pen width and height inside the outer one.
    const double irx = rx - pen_width_, iry = ry - pen_height_;
    const auto fstep = static_cast<float>(step);
    glBegin(GL_QUAD_STRIP);
    private_send_color();
    // A strip does not close by itself, so the loop goes on to angle zero, where it meets the
    // first pair. The small negative bound lets that last step happen when rounding puts it just
    // below zero.
    for (float a = static_cast<float>(kTwoPi); a >= -0.0001f; a -= fstep) {
      const double s = std::sin(static_cast<double>(a)), c = std::cos(static_cast<double>(a));
      glVertex2d(cx + s * rx, cy + c * ry);
      glVertex2d(cx + s * irx, cy + c * iry);
    }
    glEnd();
  }
}

void RBGLGraphics::DrawOval(double x, double y, double width, double height) {
  DrawOvalPoints(x, y, width, height, false);
}

void RBGLGraphics::FillOval(double x, double y, double width, double height) {
  DrawOvalPoints(x, y, width, height, true);
}

void RBGLGraphics::RoundRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth,
                             int64_t arcHeight, bool fill) {
  ShapePrologue();
  const float rx = static_cast<float>(arcWidth) * 0.5f, ry = static_cast<float>(arcHeight) * 0.5f;
  const auto s1 = static_cast<float>(static_cast<double>(width + height) * 0.5);
  const auto s2 = static_cast<float>(static_cast<double>(s1) * kTwoPi);
  const double q = static_cast<double>(s2) * 0.25;
  // Each corner gets a quarter of the segments an oval of the rectangle's size would have, and at
  // least 4: a 100 by 100 rectangle gives q 157.08 and k 39. The bound comes before the cast, so a
  // huge size still fits the integer.
  const auto k = static_cast<int64_t>(std::min(kMostSegments, std::max(16.0, q) * 0.25));
  const auto step = static_cast<float>(kHalfPi / static_cast<double>(k));
  const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
  const auto fw_ = static_cast<float>(width), fh = static_cast<float>(height);
  // Left, right, top and bottom coordinates of the four corner centres of the outer outline.
  const float cl = fx + rx, cr = fx + fw_ - rx, ct = fy + ry, cb = fy + fh - ry;
  const float pw = pen_width_, ph = pen_height_;
  // The inner corners are centred in by the arc's radius or the pen, whichever is larger, so their
  // radius never falls below zero. Radius 10 with pen 2 gives 8; radius 4 with pen 6 gives 0, a
  // square inner corner.
  const auto mx = static_cast<float>(std::max<double>(rx, pw)), my = static_cast<float>(std::max<double>(ry, ph));
  const float irx = mx - pw, iry = my - ph;
  const float icl = fx + mx, icr = fx + fw_ - mx, ict = fy + my, icb = fy + fh - my;

  // Point of a corner at angle a on radii (p, q) about the corner centres.
  auto corner = [](int which, float a, float l, float r, float t, float b, float p, float q) {
    const float s = std::sin(a), c = std::cos(a);
    // Corners go top left, top right, bottom right, bottom left. The angle always falls from a
    // quarter turn to zero, so sine and cosine swap places from one corner to the next to keep the
    // path clockwise. The straight sides come from joining one corner's last point to the next
    // one's first.
    switch (which) {
      case 0:
        glVertex2f(l - p * s, t - q * c);
        break;
      case 1:
        glVertex2f(r + p * c, t - q * s);
        break;
      case 2:
        glVertex2f(r + p * s, b + q * c);
        break;
      default:
        glVertex2f(l - p * c, b + q * s);
        break;
    }
  };

  glBegin(fill ? GL_POLYGON : GL_QUAD_STRIP);
  private_send_color();
  for (int which = 0; which < 4; ++which) {
    for (float a = static_cast<float>(kHalfPi); a >= -0.0001f; a -= step) {
      corner(which, a, cl, cr, ct, cb, rx, ry);
      // Outer and inner points must alternate, as the strip is built from such pairs.
      if (!fill) corner(which, a, icl, icr, ict, icb, irx, iry);
    }
  }
  if (!fill) {
    // The first outer and inner points once more, to close the strip; a filled polygon needs no
    // closing.
    glVertex2f(fx, fy + ry);
    glVertex2f(fx + pw, fy + my);
  }
  glEnd();
}

void RBGLGraphics::DrawRoundRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth,
                                 int64_t arcHeight) {
  RoundRect(x, y, width, height, arcWidth, arcHeight, false);
}

void RBGLGraphics::FillRoundRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth,
                                 int64_t arcHeight) {
  RoundRect(x, y, width, height, arcWidth, arcHeight, true);
}

template <class T>
void RBGLGraphics::PolygonImpl(const std::vector<T>& points, bool zeroBased, bool fill) {
  ShapePrologue();
  // In a one-based array element 0 is passed over, and the first x stands at index 1.
  const std::size_t start = zeroBased ? 0 : 1;
  const std::size_t n = points.size();
  auto at = [&](std::size_t i) -> T {
    // Raised when the last point has an x but no y.
    if (i >= n) throw fw::OutOfBoundsException();
    return points[i];
  };
  if (fill || pixel_pen_) {
    // Integer points go to GL unshifted; others sit on pixel centres.
    constexpr bool kIntegral = std::is_integral_v<T>;
    const T shift = (fill || kIntegral) ? T(0) : T(0.5);
    glBegin(fill ? GL_POLYGON : GL_LINE_LOOP);
    private_send_color();
    // A missing y throws inside the open batch. glEnd has to run first, or GL would refuse most
    // calls made afterwards.
    try {
      for (std::size_t i = start; i < n; i += 2) {
        const T px = at(i), py = at(i + 1);
        Vertex(static_cast<T>(px - shift), static_cast<T>(py - shift));
      }
    } catch (...) {
      glEnd();
      throw;
    }
    glEnd();
    return;
  }
  // A wide pen: a closed chain of lines on whole coordinates, the first
  // joining the last point to the first.
  if (n < 2) throw fw::OutOfBoundsException();
  // Starting from the last point closes the outline. For 0,0 10,0 10,10 the lines run from 10,10
  // to 0,0, then to 10,0, then to 10,10.
  double px = std::trunc(static_cast<double>(points[n - 2]));
  double py = std::trunc(static_cast<double>(points[n - 1]));
  for (std::size_t i = start; i < n; i += 2) {
    const double cx = std::trunc(static_cast<double>(at(i)));
    const double cy = std::trunc(static_cast<double>(at(i + 1)));
    // DrawLine does its own setup and batch, so none is open here and an exception from at needs
    // no glEnd.
    DrawLine(px, py, cx, cy);
    px = cx;
    py = cy;
  }
}

void RBGLGraphics::DrawPolygon(const std::vector<double>& points, bool zeroBased) {
  PolygonImpl(points, zeroBased, false);
}
void RBGLGraphics::DrawPolygon(const std::vector<int64_t>& points, bool zeroBased) {
  PolygonImpl(points, zeroBased, false);
}
void RBGLGraphics::DrawPolygon(const std::vector<float>& points, bool zeroBased) {
  PolygonImpl(points, zeroBased, false);
}
void RBGLGraphics::FillPolygon(const std::vector<double>& points, bool zeroBased) {
  PolygonImpl(points, zeroBased, true);
}
void RBGLGraphics::FillPolygon(const std::vector<int64_t>& points, bool zeroBased) {
  PolygonImpl(points, zeroBased, true);
}
void RBGLGraphics::FillPolygon(const std::vector<float>& points, bool zeroBased) {
  PolygonImpl(points, zeroBased, true);
}

// ---- Read-back and pixels ----

fw::Ref<RBGLPicture> RBGLGraphics::GetPicture(int64_t x, int64_t y, int64_t width, int64_t height) {
  // Width and height default separately, each to the whole size of the target.
  if (width == kDefault) width = Width();
  if (height == kDefault) height = Height();
  const int64_t H = context_->Height();
  // The y passed on is that of the area's lower edge, counted from the context's bottom: 600 high,
  // top 50, y 10 and height 100 give 440.
  return context_->GetPicture(int64_t(rect_.left) + x, H - int64_t(rect_.top) - y - height, width, height);
}

RBGLColor RBGLGraphics::Pixel(int64_t x, int64_t y) {
  Bind();
  const int64_t H = context_->Height();
  uint8_t bytes[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Row y reaches down to y + 1, hence the extra 1: in a context 600 high with top 0, pixel row 0
  // is GL row 599.
  glReadPixels(static_cast<GLint>(rect_.left + x), static_cast<GLint>(H - rect_.top - y - 1), 1, 1, GL_RGBA,
               GL_UNSIGNED_BYTE, bytes);
  return RBGLColor(bytes);
}

void RBGLGraphics::SetPixel(int64_t x, int64_t y, const RBGLColor& colour) {
  ShapePrologue();
  // glDrawPixels fills upward from the raster position, so that is set at the pixel's lower edge,
  // y + 1.
  glRasterPos2i(static_cast<GLint>(x), static_cast<GLint>(y + 1));
  const private_color_4ub& bytes = colour.To4ub();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &bytes);
}

// ---- Pictures ----

void RBGLGraphics::PictureImpl(const fw::Ref<RBGLPicture>& picture, bool tile, double x, double y, double width,
                               double height, const std::vector<fw::Variant>& options) {
  static const std::vector<std::string> tileKeys = {"OffsetX", "OffsetY", "Blend"};
  auto set = fw::New<RBGLOptions>(options, tile ? tileKeys : PictureKeys(options.size()));
  // With Blend the target's own colour stays in force while the picture is drawn; without it white
  // takes its place.
  const bool blend = set->Lookup("Blend").BooleanValue();
  Bind();
  // White at the opacity in force now, on every call: a target whose
  // opacity changed draws its pictures at the new one.
  if (!blend) RBGLColor(fw::Color::RGB(255, 255, 255), opacity_).Bind();
  fw::Ref<RBGLGraphics> self(shared_from_this());
  if (tile) {
    picture->TileInto(self, x, y, width, height, {fw::Variant(set)});
  } else {
    picture->DrawInto(self, x, y, {fw::Variant(set)});
  }
  // Later shapes on this target would otherwise come out white, because Bind does not send the
  // colour again while the target is current.
  if (!blend) BindColor();
}

private_draw_options RBGLGraphics::private_read_picture_options(const std::vector<fw::Variant>& options) {
  private_draw_options d;
  // A call without options gets the defaults and builds no RBGLOptions.
  if (options.empty()) return d;
  const RBGLOptions o(options, PictureKeys(options.size()));
  d = RBGLPicture::private_draw_options_of(o);
  // Set after the assignment above, which replaces the whole record.
  d.blend = o.Lookup("Blend").BooleanValue();
  return d;
}

void RBGLGraphics::private_draw_picture(const fw::Ref<RBGLPicture>& picture, double x, double y,
                                        const private_draw_options& options) {
  RBGLPicture& p = *picture;
  Bind();
  // White at the opacity in force now, on every call: a target whose
  // opacity changed draws its pictures at the new one.
  if (!options.blend) RBGLColor(fw::Color::RGB(255, 255, 255), opacity_).Bind();
  p.private_draw_into(*this, x, y, options);
  if (!options.blend) BindColor();
}

void RBGLGraphics::DrawPicture(const fw::Ref<RBGLPicture>& picture, double x, double y,
                               const std::vector<fw::Variant>& options) {
  // Read once, drawn through the typed path.
  const private_draw_options read = private_read_picture_options(options);
  private_draw_picture(picture, x, y, read);
}

void RBGLGraphics::TilePicture(const fw::Ref<RBGLPicture>& picture, double x, double y, double width, double height,
                               const std::vector<fw::Variant>& options) {
  PictureImpl(picture, true, x, y, width, height, options);
}

// ---- Alert icons ----

const std::array<fw::Ref<RBGLPicture>, 3>& RBGLGraphics::private_icons() noexcept { return Icons(); }

void RBGLGraphics::private_build_icon_texture(int kind) {
  // Slots match the kinds: 0 caution, 1 note, 2 stop. Any other kind would build the caution icon
  // here.
  const std::size_t slot = kind == 1 ? 1 : kind == 2 ? 2 : 0;
  auto& icons = Icons();
  // Each icon is built once and then shared by all targets.
  if (!icons[slot].IsNil()) return;
  const fw::AlertIconKind icon =
      kind == 2 ? fw::AlertIconKind::Stop : kind == 1 ? fw::AlertIconKind::Note : fw::AlertIconKind::Caution;
  constexpr int kSize = fw::AlertIcon::kSize;
  // The icon over black and over white: where the two differ the ground
  // shows through, and by how much is the icon's transparency.
  auto overBlack = fw::New<fw::Picture>(kSize, kSize, 32);
  overBlack->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  overBlack->Graphics()->FillRectangle(0, 0, kSize, kSize);
  auto overWhite = fw::New<fw::Picture>(kSize, kSize, 32);
  fw::AlertIcon::Draw(overBlack, icon, 0, 0);
  fw::AlertIcon::Draw(overWhite, icon, 0, 0);
  fw::Ref<fw::Picture> mask = overBlack->Mask(true);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const fw::Color a = overBlack->Pixel(x, y), b = overWhite->Pixel(x, y);
      // A solid pixel looks the same over both grounds and gives 0. A clear one is 0 over black
      // and 255 over white and gives 255. The channel that differs most decides, and the clamp
      // keeps the result within a byte.
      const int d = std::clamp(std::max({b.Red() - a.Red(), b.Green() - a.Green(), b.Blue() - a.Blue()}), 0, 255);
      mask->SetPixel(x, y, fw::Color::RGB(static_cast<uint8_t>(d), static_cast<uint8_t>(d), static_cast<uint8_t>(d)));
    }
  }
  icons[slot] = fw::New<RBGLPicture>(overBlack, RBGLPicture::kRGBA);
}

void RBGLGraphics::DrawIcon(int kind, int64_t x, int64_t y, const std::vector<fw::Variant>& options) {
  private_build_icon_texture(kind);
  static const std::vector<std::string> keys = {"Blend"};
  // Blend is the only option an icon takes. It goes on as a single value, which PictureKeys names
  // Blend again.
  const bool blend = RBGLOptions(options, keys).Lookup("Blend").BooleanValue();
  // The index is not checked; it holds because the three callers pass 0, 1 and 2. The slot was
  // filled by the call above.
  DrawPicture(Icons()[static_cast<std::size_t>(kind)], static_cast<double>(x), static_cast<double>(y),
              {fw::Variant(blend)});
}

void RBGLGraphics::DrawCautionIcon(int64_t x, int64_t y, const std::vector<fw::Variant>& options) {
  DrawIcon(0, x, y, options);
}
void RBGLGraphics::DrawNoteIcon(int64_t x, int64_t y, const std::vector<fw::Variant>& options) {
  DrawIcon(1, x, y, options);
}
void RBGLGraphics::DrawStopIcon(int64_t x, int64_t y, const std::vector<fw::Variant>& options) {
  DrawIcon(2, x, y, options);
}

// ---- Text ----

fw::Ref<RBGLText> RBGLGraphics::private_text() {
  // Made on first use: most targets (one per view per frame) never draw
  // text, and a fresh template reads exactly like one made up front.
  if (text_.IsNil()) text_ = fw::New<RBGLText>(std::string(), nullptr);
  return text_;
}

std::string RBGLGraphics::private_text_cache_key(const std::string& text) {
  // The key joins whatever shapes the block: wrap width, style letters, size and font, then a hash
  // of the text. It reads them from the template, so DrawString must set wrap width and condensing
  // before asking for it. Two texts can share a hash, which is why DrawString compares the text as
  // well.
  fw::Ref<RBGLText> t = private_text();
  std::string key = fw::Str(t->WrapWidth());
  if (t->Condense()) key += "c";
  if (t->Bold()) key += "b";
  if (t->Italic()) key += "i";
  if (t->Underline()) key += "u";
  key += fw::Str(t->FontSize());
  key += t->FontName();
  key += "|";
  key += std::to_string(TextHash(text));
  return key;
}

void RBGLGraphics::DrawString(const std::string& text, double x, double y, const std::vector<fw::Variant>& options) {
  static const std::vector<std::string> keys = {"WrapWidth", "Condense"};
  RBGLOptions set(options, keys);
  const double wrap = set.Value("WrapWidth", 0.0).DoubleValue();
  const bool condense = set.Lookup("Condense").BooleanValue();
  Bind();
  fw::Ref<RBGLText> t = private_text();
  t->SetText(text);
  // Set on every call, so an option left out means 0 or false and not the value of the call
  // before.
  t->SetWrapWidth(wrap);
  t->SetCondense(condense);
  const std::string key = private_text_cache_key(text);
  fw::Ref<fw::Dictionary> cache = private_current_text_cache;
  if (cache.IsNil()) throw fw::NilObjectException();
  fw::Ref<RBGLGraphics> self(shared_from_this());

  const fw::Variant entry = cache->Lookup(key, fw::Variant());
  if (!entry.IsNil()) {
    // An entry is a flat list of threes: text, block, life count. Texts with the same key share
    // one list. Changes go through this reference into the cached entry itself, so nothing is
    // stored back.
    std::vector<fw::Variant>& triples = entry.SharedArray();
    for (std::size_t i = 0; i + 2 < triples.size(); i += 3) {
      if (triples[i].StringValue() == text) {
        // A hit gives the block its full life count again.
        triples[i + 2] = fw::Variant(kTextLife);
        fw::Ref<RBGLText> block = triples[i + 1].ObjectAs<RBGLText>();
        block->DrawInto(self, x, y);
        return;
      }
    }
  }
  auto block = fw::New<RBGLText>(text, t);
  // The key is known but this text is not, so the new block joins the list and the blocks already
  // there stay.
  if (!entry.IsNil()) {
    std::vector<fw::Variant>& triples = entry.SharedArray();
    triples.emplace_back(text);
    triples.emplace_back(block);
    triples.emplace_back(kTextLife);
  } else {
    cache->Value(key, fw::Variant(std::vector<fw::Variant>{fw::Variant(text), fw::Variant(block), fw::Variant(kTextLife)}));
  }
  block->DrawInto(self, x, y);
}

double RBGLGraphics::StringWidth(const std::string& text) {
  fw::Ref<RBGLText> t = private_text();
  // Measuring leaves its text on the template. That does not affect drawing, as DrawString sets
  // its own text first.
  t->SetText(text);
  return t->Width();
}

int64_t RBGLGraphics::StringHeight(const std::string& text, int64_t wrapWidth) {
  fw::Ref<RBGLText> t = private_text();
  t->SetText(text);
  t->SetWrapWidth(static_cast<double>(wrapWidth));
  // Cuts the fraction off: a height of 31.9 is given as 31.
  return static_cast<int64_t>(std::trunc(t->Height()));
}

fw::TextDirection RBGLGraphics::StringDirection(const std::string& text) {
  fw::Ref<RBGLText> t = private_text();
  t->SetText(text);
  return t->TextDirection();
}

// The text settings live only on the template, so a setter affects text drawn after it, through
// the cache key and the new block. Even reading one makes the template if there is none yet.
bool RBGLGraphics::Bold() { return private_text()->Bold(); }
void RBGLGraphics::SetBold(bool value) { private_text()->SetBold(value); }
bool RBGLGraphics::Italic() { return private_text()->Italic(); }
void RBGLGraphics::SetItalic(bool value) { private_text()->SetItalic(value); }
bool RBGLGraphics::Underline() { return private_text()->Underline(); }
void RBGLGraphics::SetUnderline(bool value) { private_text()->SetUnderline(value); }
std::string RBGLGraphics::TextFont() { return private_text()->FontName(); }
void RBGLGraphics::SetTextFont(const std::string& name) { private_text()->SetFontName(name); }
double RBGLGraphics::TextSize() { return private_text()->FontSize(); }
void RBGLGraphics::SetTextSize(double size) { private_text()->SetFontSize(size); }
double RBGLGraphics::TextAscent() { return private_text()->Ascent(); }
double RBGLGraphics::TextHeight() { return private_text()->LineHeight(); }

}  // namespace RBGL
