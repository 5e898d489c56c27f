#pragma once
// A stain where a bug was killed or bit: twice the bug's width, under the bug,
// fading over 5 seconds, then closed.
// Built complete but inert: the caller attaches it to a view. Without a
// picture of its own, or a bug without a picture, it shows nothing.

#include "sprites/RBGLSprite.h"

#include "framework/Color.h"
#include "framework/Ref.h"

namespace Veltane {

class Bug;

class Splat : public RBGLSprites::RBGLSprite {
 public:
  Splat(const fw::Ref<Bug>& bug, fw::Color colour);
};

}  // namespace Veltane
