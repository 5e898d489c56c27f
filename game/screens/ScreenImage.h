#pragma once
// One picture of a screen that is not a sprite (a logo, a title, a frame),
// from an "image" element of the screens script: drawn behind the sprites,
// or in front of them when it is a foreground picture. A negative x or y
// counts from the right or bottom edge of the playfield, less the picture's
// own (unscaled) size. A path that names no picture gives an image that
// draws nothing. Immutable once built. Main thread only.

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

namespace RBGL {
class RBGLGraphics;
}

namespace Veltane {

class ScreenImage final {
 public:
  explicit ScreenImage(const fw::Ref<fw::XmlNode>& node);

  // Draws the picture at its place, mirrored as asked, through the GL
  // model-view matrix (restored afterwards).
  void Draw(const fw::Ref<RBGL::RBGLGraphics>& g) const;

  bool Foreground = false;

  [[nodiscard]] fw::Ref<fw::Picture> Picture() const noexcept { return p; }
  [[nodiscard]] double X() const noexcept { return x; }
  [[nodiscard]] double Y() const noexcept { return y; }
  [[nodiscard]] double Scale() const noexcept { return scale; }
  [[nodiscard]] bool FlipX() const noexcept { return flipx; }
  [[nodiscard]] bool FlipY() const noexcept { return flipy; }

  // Where Draw puts the picture's origin and the axis factors it applies.
  struct Placement {
    double ox = 0.0;
    double oy = 0.0;
    double sx = 1.0;
    double sy = 1.0;
  };
 private:
  // The tests check the placement.
  friend struct ScreenImageTestPeer;

  [[nodiscard]] Placement private_Placement() const;

  fw::Ref<fw::Picture> p;
  double x = 0.0;
  double y = 0.0;
  double scale = 0.0;
  bool flipx = false;
  bool flipy = false;
};

}  // namespace Veltane
