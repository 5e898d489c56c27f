#pragma once
// What the main view of a sprite surface tells the surface that shows it,
// every frame: the frame's step, the view timers' actions, the frame's
// collisions and the paint steps around its sprites. The surface
// (RBGLSpriteSurface) implements it and turns each into its own event; the
// view calls it directly, with no event names and no argument lists made
// for every frame.

#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <utility>
#include <vector>

namespace RBGL {
class RBGLGraphics;
}

namespace RBGLSprites {

class RBGLSprite;

class SpriteViewHost {
 public:
  using Collisions = std::vector<std::pair<fw::Ref<RBGLSprite>, fw::Ref<RBGLSprite>>>;

  // The view's clock moved on by dt seconds, before its timers and sprites.
  virtual void SpriteViewNextFrame(double dt) = 0;
  // A view timer fired with its tag; false drops the timer.
  virtual bool SpriteViewAction(const fw::Variant& tag) = 0;
  // The pairs that collided in this frame's pass, in the pass's order
  // (after each sprite heard of its own).
  virtual void SpriteViewCollisions(const Collisions& pairs) = 0;
  // The paint steps: after the backdrop; the tile grid (when the view has
  // tiles); after the sprites.
  virtual void SpriteViewPaint(const fw::Ref<RBGL::RBGLGraphics>& g) = 0;
  virtual void SpriteViewPaintTiles(const fw::Ref<RBGL::RBGLGraphics>& g) = 0;
  virtual void SpriteViewPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) = 0;

 protected:
  SpriteViewHost() = default;
  ~SpriteViewHost() = default;
  SpriteViewHost(const SpriteViewHost&) = default;
  SpriteViewHost& operator=(const SpriteViewHost&) = default;
};

}  // namespace RBGLSprites
