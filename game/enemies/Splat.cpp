#include "game/enemies/Splat.h"

#include "game/content/Error.h"
#include "game/content/Images.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/EffectLayers.h"

#include "rbgl/RBGLColor.h"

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
  FadeOut(5.0, true);
}

}  // namespace Veltane
