/*
 * Start calls this Init, which sets only the two fades.
 */
#include "game/content/EndText.h"

namespace Veltane {

void EndText::Init() {
  FadeIn(1.0, 0.75);
  FadeOut(5.0, 1.0);
}

}  // namespace Veltane
