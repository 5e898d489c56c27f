#pragma once
// A streak on a killed bug: it follows its bug every frame, stretching
// downward and fading over 4 seconds, then closes. It holds its bug, so the
// bug lives at least as long as the smear. Built complete but inert: the
// caller attaches it to a view.

#include "sprites/RBGLSprite.h"

#include "framework/base/Color.h"
#include "framework/base/Ref.h"

namespace Veltane {

class Bug;

class Smear : public RBGLSprites::RBGLSprite {
 public:
  Smear(const fw::Ref<Bug>& bug, fw::Color colour);

  fw::Ref<Veltane::Bug> bug;

  virtual void Event_NextFrame(double dt);
};

}  // namespace Veltane
