/*
 * Calls each catalogue's loader in turn, one pass with no state of its own.
 */
#include "game/play/Catalogues.h"

#include "game/combat/Levels.h"
#include "game/combat/Powerups.h"
#include "game/combat/Weapons.h"
#include "game/enemies/Bugs.h"
#include "game/play/HUD.h"
#include "game/play/Screens.h"

namespace Veltane::Catalogues {

// Nothing is caught here, so a loader that throws leaves the later ones uncalled.
void LoadAll() {
  Screens::LoadList();
  Levels::LoadList();
  Bugs::LoadList();
  Weapons::LoadList();
  Powerups::LoadList();
  HUD::Load();
}

}  // namespace Veltane::Catalogues
