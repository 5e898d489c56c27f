#pragma once
// A sprite view's settled layer (see RBGLSpriteView.h): the copy of its
// opaque backdrop, what is drawn under the sprites and the settled sprites
// at the bottom of the drawing order, as a frame showed them, put back in
// later frames in place of drawing them all. A painting takes four steps:
// plan the run of sprites the layer can hold and the holes among them;
// reuse the copy when what it was made of stands as it was, drawing
// settled sprites that came since over it; else make it anew (the painting
// as ever, kept); and, when holes changed, redraw their box over the copy.
// The pixels are the same either way. Main thread, while the view paints.

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLScreenCopy.h"

#include "framework/base/Ref.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace RBGLSprites {

class RBGLSprite;
class RBGLSpriteView;

class private_settled_layer {
 public:
  // Paints the backdrop, what lies under the sprites and the settled
  // sprites at the bottom, from the layer or into it when it can; returns
  // the first sprite still to draw (0 when the layer is not used).
  std::size_t Paint(RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView);
  // Begins putting the layer back into the target its last painting covered
  // whole, on a thread of the target's own, for the painting to come: its
  // reuse then finds it there. False when it cannot (a layer of part of the
  // target, none kept); the painting goes on as ever then.
  bool PutAhead();
  // The target the last painting covered with its opaque backdrop first.
  [[nodiscard]] const std::optional<RBGL::RBGLScreenCopy::Region>& Covered() const noexcept { return covered_; }

 private:
  // A box of view pixels: left, top, right, bottom.
  using Box = std::array<double, 4>;
  // The sprites the layer can hold: the first `end` in drawing order, of
  // which `holes` are not settled, all within `holeBox`.
  struct Run {
    std::size_t end = 0, holes = 0;
    Box holeBox;
  };
  // What the layer was made of, each sprite with its look.
  struct Entry {
    const RBGLSprite* sprite;
    uint64_t look;
    bool operator==(const Entry&) const = default;
  };

  [[nodiscard]] static Run PlanRun(const RBGLSpriteView& view);
  // A fingerprint of everything the layer shows under its sprites.
  [[nodiscard]] static uint64_t UnderKey(const RBGLSpriteView& view, uint64_t under, const RBGL::RBGLColor& colour);
  // Puts the copy back and draws the settled sprites that came since over
  // it; false (nothing drawn) when the copy does not hold. `holesAsKept`
  // tells whether the holes still show as the copy has them.
  bool Reuse(const RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, const Run& run,
             const RBGL::RBGLScreenCopy::Region& region, uint64_t key, bool& holesAsKept);
  // The painting as ever, kept once the run is on it; false when it was
  // not to be kept this time.
  bool Make(RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView, const Run& run,
            const RBGL::RBGLScreenCopy::Region& region, uint64_t key);
  // In the box of the holes as the copy has them and as they are now,
  // everything up to the run's end drawn anew in its order, from the colour
  // the painting began with.
  void RedrawHoles(RBGLSpriteView& view, const fw::Ref<RBGL::RBGLGraphics>& g, bool mainView, const Run& run,
                   const RBGL::RBGLScreenCopy::Region& region, const RBGL::RBGLColor& colour, double opacity);
  // Lets the copy and what it was made of go.
  void Drop();

  std::unique_ptr<RBGL::RBGLScreenCopy> copy_;
  uint64_t under_ = 0;
  std::vector<Entry> entries_;
  // Whether the last painting made the copy anew.
  bool made_last_ = false;
  // The box of the holes as the copy holds them.
  Box holes_{};
  std::optional<RBGL::RBGLScreenCopy::Region> covered_;
};

}  // namespace RBGLSprites
