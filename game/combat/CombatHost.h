#pragma once
// What a boss and a power-up need of the screen they live on. The play
// screen implements it (it derives from its screen base, BugHost and this),
// so a boss or a power-up finds its host by casting its View, as a bug finds
// BugHost; on any other view (the tests' plain sprite views) nobody is told.
// The play screen sits above the combat folder: this keeps its side of the
// contract here.

#include "framework/base/Ref.h"

namespace Veltane {

class Boss;
class Powerup;

class CombatHost {
 public:
  virtual ~CombatHost() = default;

  // The boss died: the kill goes to the scores.
  virtual void AwardKill(const fw::Ref<Boss>& boss) = 0;
  // A power-up was picked up: its gifts apply at once.
  virtual void GotPowerup(const fw::Ref<Powerup>& powerup) = 0;
};

}  // namespace Veltane
