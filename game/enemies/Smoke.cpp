#include "game/enemies/Smoke.h"

#include "game/content/Error.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/EffectLayers.h"

#include "rbgl/RBGLColor.h"

namespace Veltane {

Smoke::Smoke(const fw::Ref<Bug>& bug, fw::Color colour) {
  fw::Ref<fw::Picture> picture;
  try {
    picture = LoadPicture("weapons/06-flamethrower/animation/smoke.png");
  } catch (const Error&) {
    // A picture that cannot be read costs the effect, never the frame.
  }
  const double w = static_cast<double>(bug->Width());
  // A bug that shows nothing gives off no visible smoke either.
  if (picture && w > 0.0) SetImage(picture);
  X = bug->X + w * (Rnd() - 0.5);
  Y = bug->Y;
  SetTint(RBGL::RBGLColor(colour));
  SetCentered(true);
  Priority = bug->Priority + EffectLayers::kSmoke;
  Opacity = 0.75;
  Orientation = Rnd() * 3.14159 * 2.0;
  SetScale(Rnd() * 0.1 * 4.0 + 0.1);
  Animate(2.0, {"Opacity", 0.0, "Close", true, "Scale", 2.0});
}

}  // namespace Veltane
