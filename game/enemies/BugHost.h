#pragma once
// What a bug needs of the screen it lives on: the play screen implements it
// (GameScreen derives from its screen base and from BugHost), so a bug finds
// its host by casting its View. Keeping the bug's side of the contract here
// lets the bugs be stepped on a plain sprite view in tests.
//
// The arm fields are the arm zone in whole pixels; the screen sets them when
// it is shown. arm is the player's arm sprite (its collision shape decides
// whether a bug is over it); nil means no bug is ever over the arm.

#include "framework/base/Ref.h"
#include "sprites/RBGLSprite.h"

#include <cstdint>

namespace Veltane {

class Bug;

class BugHost {
 public:
  virtual ~BugHost() = default;

  fw::Ref<RBGLSprites::RBGLSprite> arm;
  int64_t ArmLeft = 0;
  int64_t ArmTop = 0;
  int64_t ArmWidth = 0;
  int64_t ArmHeight = 0;

  // Whether play is paused: a bug then holds still (its idle sound still
  // counts down).
  [[nodiscard]] virtual bool Paused() const = 0;
  // The bug bites the player.
  virtual void Bite(const fw::Ref<Bug>& bug) = 0;
  // A kill or a capture of this bug's kind, awarded at the moment it dies.
  virtual void AwardKill(const fw::Ref<Bug>& bug) = 0;
  virtual void AwardCapture(const fw::Ref<Bug>& bug) = 0;
  // Gives the level its chance to drop a power-up where the bug died.
  virtual void SpawnPowerup(const fw::Ref<Bug>& bug) = 0;
  // Where a captured bug flies to: the heads-up display's bug spot.
  [[nodiscard]] virtual double CaptureX() const = 0;
  [[nodiscard]] virtual double CaptureY() const = 0;
};

}  // namespace Veltane
