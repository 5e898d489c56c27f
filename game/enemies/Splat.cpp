#include "game/enemies/Splat.h"

#include "game/content/Error.h"
#include "game/content/Images.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/EffectLayers.h"

#include "rbgl/RBGLColor.h"

#include "sprites/RBGLSpriteView.h"

#include <algorithm>
#include <cmath>

namespace Veltane {

Splat::Splat(const fw::Ref<Bug>& bug, fw::Color colour) {
  fw::Ref<fw::Picture> picture;
  try {
    picture = Images::Splat();
  } catch (const Error&) {
    // A broken or missing picture costs the splat, never the frame.
  }
  const double w = static_cast<double>(bug->Width());
  // Without a picture of its own, or a bug picture to size it by, the splat
  // is not shown: it keeps no picture and only runs out its fade.
  const bool shown = picture && picture->Width() > 0 && w > 0.0;
  if (shown) SetImage(picture);
  X = bug->X;
  Y = bug->Y;
  SetCentered(true);
  Priority = bug->Priority + EffectLayers::kSplat;
  SetTint(RBGL::RBGLColor(colour));
  Opacity = 0.75 + 0.25 * Rnd();
  Orientation = bug->Orientation;
  if (shown) SetScale(2.0 * w / static_cast<double>(picture->Width()));
  Settled = true;
  NextFrame = [this](double dt) { Event_NextFrame(dt); };
  FadeOut(5.0, true);
}

void Splat::FadeOut(double duration, bool close) {
  fading = true;
  fadeCloses = close;
  fadeFrom = Opacity;
  fadeTime = duration;
  faded = 0.0;
  fadeStarted = false;
}

void Splat::Event_NextFrame(double dt) {
  if (!fading) return;
  faded += dt;
  if (!(faded < fadeTime)) {
    fading = false;
    Opacity = 0.0;
    if (fadeCloses) Close();
    return;
  }
  // The view's clock sets the steps, so that all its splats take them at
  // one frame. The fade's start on that clock is taken once, so that the
  // opacity stays exactly as it is between steps.
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  const double now = view ? view->RunTime : faded;
  if (!fadeStarted) {
    fadeStarted = true;
    fadeStart = now - faded;
  }
  // A hair under a multiple counts as on it: frame times add up with
  // rounding errors.
  const double step = std::ceil(now / kFadeStep - 1e-9) * kFadeStep;
  const double share = std::clamp((step - fadeStart) / fadeTime, 0.0, 1.0);
  Opacity = fadeFrom * (1.0 - share);
}

}  // namespace Veltane
