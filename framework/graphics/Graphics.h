#pragma once
// The framework's 2D drawing surface of a picture: fills, frames, lines and
// pictures in the drawing colour. Coordinates are pixels from the top left.
// Each call draws at once, so the picture's pixels can be read right after.

#include "framework/base/Color.h"
#include "framework/base/Ref.h"

#include <memory>
#include <vector>

namespace fw {

class Picture;
class TextRenderer;

class Graphics final {
 public:
  struct Impl;
  explicit Graphics(std::unique_ptr<Impl> impl);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  [[nodiscard]] int Width() const;
  [[nodiscard]] int Height() const;

  // The drawing colour (alpha 0 = opaque, as in Color).
  [[nodiscard]] Color ForeColor() const noexcept;
  void SetForeColor(Color c) noexcept;
  [[nodiscard]] int PenWidth() const noexcept;
  void SetPenWidth(int width) noexcept;

  void FillRectangle(double x, double y, double width, double height);
  void DrawRectangle(double x, double y, double width, double height);
  void DrawLine(double x1, double y1, double x2, double y2);
  // Sets the rectangle to white, replacing whatever was there.
  // Rounded rectangles: the corners are quarter ellipses arcWidth wide and
  // arcHeight high; the frame is one pen width inside the rectangle.
  void FillRoundRectangle(double x, double y, double width, double height, double arcWidth,
                          double arcHeight);
  void DrawRoundRectangle(double x, double y, double width, double height, double arcWidth,
                          double arcHeight);
  // Fills the polygon of the points x0, y0, x1, y1, ...
  void FillPolygon(const std::vector<double>& points);
  void ClearRectangle(double x, double y, double width, double height);

  // Draws the whole picture at its own size with its top left at (x, y),
  // through its mask or its Transparent flag. A nil picture raises
  // NilObjectException.
  void DrawPicture(const Ref<Picture>& picture, double x, double y);
  // Draws the source rectangle of the picture scaled into the destination
  // rectangle.
  void DrawPicture(const Ref<Picture>& picture, double x, double y, double destWidth,
                   double destHeight, double sourceX, double sourceY, double sourceWidth,
                   double sourceHeight);

 private:
  friend class TextRenderer;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
