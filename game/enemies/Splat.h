#pragma once
// A stain where a bug was killed or bit: twice the bug's width, under the bug,
// fading over 5 seconds, then closed. It lies still, and fades in steps
// that every splat of a view takes at the same frames, so that the view can
// keep its splats in its settled layer between steps.
// Built complete but inert: the caller attaches it to a view. Without a
// picture of its own, or a bug without a picture, it shows nothing.

#include "sprites/RBGLSprite.h"

#include "framework/base/Color.h"
#include "framework/base/Ref.h"

namespace Veltane {

class Bug;

class Splat : public RBGLSprites::RBGLSprite {
 public:
  Splat(const fw::Ref<Bug>& bug, fw::Color colour);

  // The fade's step in seconds of the view's frame time: its opacity is the
  // fade's value at the next multiple of it, so it changes only when the
  // view's RunTime passes one, and it shows no opacity by the time it goes.
  static constexpr double kFadeStep = 0.25;

  // From the opacity it has to none over that many seconds of its own
  // frame steps, in steps; closes it at the end when asked.
  void FadeOut(double duration, bool close) override;

 private:
  void Event_NextFrame(double dt);

  bool fading = false;
  bool fadeCloses = false;
  double fadeFrom = 0.0;
  double fadeTime = 0.0;
  // Seconds of the fade gone by, and where it began on the view's clock
  // (taken at its first step).
  double faded = 0.0;
  bool fadeStarted = false;
  double fadeStart = 0.0;
};

}  // namespace Veltane
