#pragma once
// The weapon in the player's hand: the cursor sprite of the play screen.
// It follows the mouse, leans with the mouse position, and fires on a
// click: its "firing" animation and "fire" sound, one projectile from each
// template, a repeated shot every period while the button is held
// (repeating weapons), each touched bug or boss hurt once per firing, the
// ammunition paid when the firing ends, then its "reloading" animation.
//
// The catalogue hands out one object per name; the play screen gives it
// ammunition and calls StartGame when a new game begins.

#include "game/combat/Cursor.h"
#include "game/combat/Projectile.h"
#include "game/content/NameTable.h"
#include "game/content/Sequence.h"
#include "game/content/SoundBank.h"

#include "sprites/RBGLImageSequence.h"

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Veltane {

class Weapon : public Cursor {
 public:
  enum class State : int64_t { Idle = 0, Firing = 1, Reloading = 2 };

  // From one "weapon" element. Errors of the sequences' pictures pass
  // through.
  explicit Weapon(const fw::Ref<fw::XmlNode>& node);
  ~Weapon() override;

  // A new copy of the "icon" sequence (shared frames, own play state); a
  // weapon without one gives an empty sequence.
  [[nodiscard]] fw::Ref<RBGLSprites::RBGLImageSequence> GetIcon() const;

  // A new game: idle, nothing touched, ammunition full (MaxAmmo; an
  // unlimited weapon keeps 0), showing "idle".
  void StartGame();

  double CurrentAmmo = 0.0;
  double MaxAmmo = 0.0;
  std::string Name;

  [[nodiscard]] State CurrentState() const noexcept { return currentState; }
  [[nodiscard]] double RepeatPeriod() const noexcept { return repeat; }
  [[nodiscard]] double Damage() const noexcept { return damage; }
  [[nodiscard]] const std::string& DamageType() const noexcept { return type; }
  [[nodiscard]] const std::vector<fw::Ref<Projectile>>& Projectiles() const noexcept { return projectiles; }
  [[nodiscard]] bool HasSequence(const std::string& name) const { return sequences.HasKey(name); }
  [[nodiscard]] const SoundBank& Sounds() const noexcept { return *sounds; }

  // The event handlers, public for the tests that drive them.
  void Event_Click();
  void Event_NextFrame(double dt);
  void Event_Collision(const fw::Ref<RBGLSprites::RBGLSprite>& other);

  // The lean for a position and the window height; never NaN.
  [[nodiscard]] static double Lean(double x, double y, double height);

 private:
  [[nodiscard]] bool HasAmmo() const noexcept { return MaxAmmo == 0.0 || CurrentAmmo > 0.0; }
  [[nodiscard]] double RunTime() const;
  [[nodiscard]] bool SequencePlaying() const;
  void Show(const std::string& name);
  void FireProjectiles();
  void EndFiring();

  std::unordered_set<fw::Ref<RBGLSprites::RBGLSprite>> collidedWith;
  State currentState = State::Idle;
  double damage = 0.0;
  double delayDamage = 0.0;
  double firingBegan = 0.0;
  double lastRepeat = 0.0;
  std::vector<fw::Ref<Projectile>> projectiles;
  double repeat = 0.0;
  NameTable<fw::Ref<Veltane::Sequence>> sequences;
  fw::Ref<SoundBank> sounds;
  std::string type = "pressure";
};

}  // namespace Veltane
