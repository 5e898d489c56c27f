#include "game/screens/Pointer.h"

#include "game/content/Images.h"

namespace Veltane {

Pointer::Pointer() {
  SetImage(Images::Pointer());
  SetGroup(0);
  // The offsets end the centring that the cursor asked for: the tip, not
  // the middle of the picture, stands on the mouse.
  SetOffsetX(-46);
  SetOffsetY(-30);
  NextFrame = [this](double) { Orientation = -1.0; };
}

}  // namespace Veltane
