#include "game/enemies/Smear.h"

#include "game/content/Error.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/EffectLayers.h"

#include "rbgl/RBGLColor.h"

namespace Veltane {

Smear::Smear(const fw::Ref<Veltane::Bug>& theBug, fw::Color colour) {
  fw::Ref<fw::Picture> picture;
  try {
    picture = LoadPicture("miscellaneous/smear.png");
  } catch (const Error&) {
    // A picture that cannot be read costs the effect, never the frame.
  }
  const double w = static_cast<double>(theBug->Width());
  // Not shown without a picture of its own or a bug picture to size it by.
  const bool shown = picture && picture->Width() > 0 && w > 0.0;
  if (shown) SetImage(picture);
  X = theBug->X;
  Y = theBug->Y;
  bug = theBug;
  SetOffsetX(-30.0);
  SetOffsetY(-60.0);
  Priority = theBug->Priority + EffectLayers::kSmear;
  SetTint(RBGL::RBGLColor(colour));
  Opacity = 1.0;
  if (shown) ScaleX = 0.8 * w / static_cast<double>(picture->Width());
  ScaleY = 0.1;
  Animate(4.0, {"Opacity", 0.0, "ScaleY", 3.0, "OffsetY", OffsetY() - 30.0, "Close", true});
  NextFrame = [this](double dt) { Event_NextFrame(dt); };
}

void Smear::Event_NextFrame(double /*dt*/) {
  X = bug->X;
  Y = bug->Y;
}

}  // namespace Veltane
