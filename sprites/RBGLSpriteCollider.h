#pragma once
// Where a sprite is solid: a list of axis-aligned boxes in the coordinates
// of the sprite's picture (pixels, y downwards) plus the sprite's current
// placement, which maps them into the view. The sprite copies its placement
// into the seven public fields before every use.
//
// Placement: a local point (px, py) lands at (X, Y) + R(Orientation) *
// (ScaleX * (px + OffsetX), ScaleY * (py + OffsetY)); the offset is added
// before scaling. A placement that cannot be inverted (a scale of 0, or a
// field that is not a finite number) meets nothing: it neither collides nor
// contains a point nor touches a rectangle.
//
// Boxes traced from pictures are kept in one cache shared by every shape,
// keyed by the picture's pixel identity (a picture and its light copies are
// one) together with the threshold. An entry goes with its picture, so a
// picture made later at the same address never finds another's boxes.
// Main thread only.

#include "sprites/RBGLSprites.h"

#include "rbgl/RBGLMatrix.h"

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace RBGL {
class RBGLGraphics;
class RBGLPicture;
}  // namespace RBGL

namespace RBGLSprites {

class RBGLSpriteCollider : public fw::Object {
 public:
  RBGLSpriteCollider();
  ~RBGLSpriteCollider() override = default;
  RBGLSpriteCollider(const RBGLSpriteCollider&) = delete;
  RBGLSpriteCollider& operator=(const RBGLSpriteCollider&) = delete;

  // The placement; plain fields, read as they stand.
  double OffsetX = 1.0;
  double OffsetY = 1.0;
  double Orientation = 0.0;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double X = 0.0;
  double Y = 0.0;

  // Appends the boxes traced from the picture's pixels: a pixel is solid
  // when its red or its green is below threshold (0 ... 255). Horizontal
  // runs become boxes, and stacks of identical runs on consecutive rows
  // merge into one. A nil picture raises NilObjectException and adds nothing.
  virtual void AddBitmap(const fw::Ref<RBGL::RBGLPicture>& picture, int64_t threshold);
  // Appends the box (x, y, x + width, y + height).
  virtual void AddBox(double x, double y, double width, double height);
  // No boxes; the placement stays.
  virtual void Clear();
  // Whether some box of each shape overlap as placed; touching counts. A nil
  // shape raises NilObjectException.
  [[nodiscard]] virtual bool CollidingWith(const fw::Ref<RBGLSpriteCollider>& other) const;
  // Fills every box, placed at (x, y) instead of (X, Y), in g's current
  // colour and opacity. A nil target raises NilObjectException.
  virtual void DrawInto(const fw::Ref<RBGL::RBGLGraphics>& g, double x, double y) const;
  // Whether the view point lies in some placed box (edges included).
  [[nodiscard]] virtual bool IntersectingPoint(double x, double y) const;
  // Whether the view rectangle overlaps some placed box.
  [[nodiscard]] virtual bool IntersectingRect(double left, double top, double width, double height) const;

 private:
  // The view places every shape once a frame and rejects pairs by their bounds.
  friend class RBGLSpriteView;
  // The collision pass keeps each shape's placement and boxes for its pairs.
  friend class private_pair_pass;
  // The tests look at the boxes, the placement and the trace cache.
  friend struct RBGLSpriteColliderTestPeer;

  [[nodiscard]] const std::vector<private_box_2d>& private_boxes() const noexcept { return private_boxes_; }
  [[nodiscard]] const private_box_2d& private_bounding_box() const noexcept { return private_bounding_box_; }

  // The placement transform at (X, Y) or at (x, y).
  [[nodiscard]] RBGL::RBGLMatrix private_get_matrix() const;
  [[nodiscard]] RBGL::RBGLMatrix private_get_matrix(double x, double y) const;
  static void private_transform_point(double& x, double& y, const RBGL::RBGLMatrix& m) noexcept;
  [[nodiscard]] static private_box_2d private_get_aa_bounding_box(const private_box_2d& b,
                                                                  const RBGL::RBGLMatrix& m) noexcept;
  // Closed boxes: touching edges overlap. Anything compared with a
  // not-a-number is apart.
  [[nodiscard]] static bool private_boxes_overlap(const private_box_2d& a, const private_box_2d& b) noexcept;
  [[nodiscard]] static bool private_point_in_box(const private_box_2d& b, double x, double y) noexcept;
  // A picture the trace reads with the pixels of p: p itself when it is
  // 32-bit, or grey without a mask of its own; else a 32-bit copy.
  [[nodiscard]] static fw::Ref<fw::Picture> private_get_traceable(const fw::Ref<fw::Picture>& p);

  // The shape as placed by the seven fields: the map into the view (the
  // elements a, b, c, d, tx, ty of x' = a x + c y + tx, y' = b x + d y + ty),
  // its inverse, and the view bounds of the whole shape. Worked out again
  // only when a field has changed since the last time, so a frame places
  // each shape once however many pairs it is tested in. valid is False for
  // a placement that meets nothing, and for a shape without boxes.
  struct private_placement {
    double fields[7] = {};
    double map[6] = {};
    double inverse[6] = {};
    private_box_2d bounds;
    bool valid = false;
    bool known = false;
    // The orientation the cosine and sine were last taken of.
    double turn = 0.0, cosine = 1.0, sine = 0.0;
  };
  [[nodiscard]] const private_placement& private_place() const;

  // The boxes a picture of 32-bit or one-byte grey rows traces to (its box
  // list then its bounding-box entry), without the cache.
  [[nodiscard]] static std::vector<private_box_2d> private_trace(const fw::Picture& picture, int64_t threshold);
  // How many pictures were traced so far (the cache's misses), and how many
  // entries the cache holds now.
  [[nodiscard]] static int64_t private_trace_count() noexcept;
  [[nodiscard]] static int64_t private_cache_count();

  // The exact test of two placed shapes whose bounds meet: the inverse map
  // of the first and the map of the second (as in private_placement), and
  // each shape's boxes with their bounding box.
  [[nodiscard]] static bool private_shapes_meet(const double (&inverseA)[6], const private_box_2d& boundingA,
                                                const private_box_2d* boxesA, std::size_t countA,
                                                const double (&mapB)[6], const private_box_2d& boundingB,
                                                const private_box_2d* boxesB, std::size_t countB);

  void private_extend_bounding_box(const private_box_2d& b) noexcept;

  private_box_2d private_bounding_box_;
  std::vector<private_box_2d> private_boxes_;
  // The cached trace the boxes are, when they are exactly one picture's
  // (its boxes, then their bounding box): the shapes of every sprite of one
  // picture share it, so the collision pass reads one copy for all of them.
  std::shared_ptr<const std::vector<private_box_2d>> private_traced_;
  mutable private_placement private_placement_;
};

}  // namespace RBGLSprites
