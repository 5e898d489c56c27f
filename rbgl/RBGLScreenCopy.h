#pragma once
// A rectangle of what a context has drawn, kept in a texture of that
// context to be put back in a later frame: a layer that costs one copy to
// show however much was drawn to make it. Only a rectangle that the drawing
// target shows pixel for pixel (a translation and the target's own
// projection), whole inside its viewport and scissor box, can be kept;
// Find says whether it can. Main thread only; PutAhead has the context's
// surface put it back on a thread of its own.

#include "rbgl/RBGLGraphics.h"

#include "framework/base/Ref.h"

#include <cstdint>
#include <optional>

namespace RBGL {

class RBGLScreenCopy {
 public:
  // Framebuffer pixels of the current context, bottom row first as GL
  // counts them.
  struct Region {
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint64_t context = 0;
    bool operator==(const Region&) const = default;
  };

  RBGLScreenCopy() = default;
  ~RBGLScreenCopy();
  RBGLScreenCopy(const RBGLScreenCopy&) = delete;
  RBGLScreenCopy& operator=(const RBGLScreenCopy&) = delete;

  // Where the rectangle (x, y, width, height) of g lands in the
  // framebuffer, when it can be kept: see above; no multisampling, depth or
  // stencil test either. Binds g.
  [[nodiscard]] static std::optional<Region> Find(RBGLGraphics& g, double x, double y, double width, double height);
  // Copies the region's pixels in; False (and nothing kept) when the
  // renderer could not.
  bool Take(const Region& region);
  // Draws the kept pixels back where they were taken; False when none are
  // kept for that region.
  bool Put(const Region& region);
  // Begins putting the kept pixels back where they were taken on a thread
  // of the surface's own (fw::GLSurface::CopyAhead), for the next frame
  // that begins with them: Put then finds them there. False when it
  // cannot; Put copies them itself then.
  bool PutAhead();
  // Whether pixels of that region are kept.
  [[nodiscard]] bool Holds(const Region& region) const noexcept { return held_ && region == region_; }
  // Lets go of the texture (at once in its own context, else when that
  // context is next bound).
  void Release();

 private:
  Region region_;
  bool held_ = false;
  // The context taken from, and the copy PutAhead began into its frame.
  fw::WeakRef<RBGLContext> owner_;
  uint64_t ahead_ = 0;
  uint32_t texture_ = 0;
  // The context the texture belongs to.
  uint64_t context_ = 0;
  int32_t texture_width_ = 0, texture_height_ = 0;
};

}  // namespace RBGL
