#pragma once
// A level's boss: a stationary enemy sprite that is on screen from the
// level's start, spawns bugs from its own factories in turn, takes hits
// (shielded for 0.1 s after each), flashes red, changes its animation as
// its health falls through equal stages, throws up dust, and dies with the
// kill awarded to the play screen it is attached to.

#include "game/content/NameTable.h"
#include "game/content/Sequence.h"
#include "game/content/SoundBank.h"

#include "sprites/RBGLSprite.h"

#include "rbgl/RBGLColor.h"

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Veltane {

class Bug;
class BugFactory;

class Boss : public RBGLSprites::RBGLSprite {
 public:
  // From a "boss" element of a level. Starts the "appear" sequence and
  // sound. Errors of the bug factories (an unknown bug) pass through.
  explicit Boss(const fw::Ref<fw::XmlNode>& node);
  ~Boss() override;

  // One hit; ignored within 0.1 s of view run time after the last accepted
  // one, and while the boss is in no view.
  virtual void Hurt(double damage);
  // The next factory's bug (in turn), or nil; nil while in no view or
  // without factories.
  virtual fw::Ref<Bug> SpawnBug(double t);

  bool Dead = false;
  std::vector<fw::Ref<BugFactory>> factories;
  double health = 0.0;
  double MaxHealth = 0.0;
  std::string Name;
  int64_t points = 10000;
  NameTable<fw::Ref<Veltane::Sequence>> sequences;
  fw::Ref<SoundBank> sounds;

  // Read by tests and the heads-up display.
  [[nodiscard]] int64_t DamageLevels() const noexcept { return damageLevels; }
  [[nodiscard]] int64_t DamageLevel() const;
  [[nodiscard]] int64_t Index() const noexcept { return index; }
  [[nodiscard]] RBGL::RBGLColor TintFrom() const noexcept { return tintFrom; }
  [[nodiscard]] RBGL::RBGLColor TintTo() const noexcept { return tintTo; }

 private:
  void Dust(double amount);
  void Show(const std::string& name);

  int64_t damageLevels = 0;
  int64_t index = 0;
  double lastDamaged = 0.0;
  RBGL::RBGLColor tintFrom;
  RBGL::RBGLColor tintTo;
};

}  // namespace Veltane
