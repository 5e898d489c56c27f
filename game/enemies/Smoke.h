#pragma once
// A puff of a burning or poisoned bug: over the bug, growing and fading over
// 2 seconds, then closed.
// Built complete but inert: the caller attaches it to a view. Without a
// picture of its own, or a bug without a picture, it shows nothing.

#include "sprites/RBGLSprite.h"

#include "framework/base/Color.h"
#include "framework/base/Ref.h"

namespace Veltane {

class Bug;

class Smoke : public RBGLSprites::RBGLSprite {
 public:
  Smoke(const fw::Ref<Bug>& bug, fw::Color colour);
};

}  // namespace Veltane
