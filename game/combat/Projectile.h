#pragma once
// What a weapon launches each time it fires. A template holds one
// "projectile" element's values and is never shown; Fire launches a new
// projectile into the weapon's view, placed and aimed by the weapon's
// scale and rotation. It flies straight, fades and changes size over its
// lifespan, then closes; on its way it damages each bug and the boss it
// touches at most once.

#include "game/content/Sequence.h"

#include "sprites/RBGLSprite.h"

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <string>
#include <unordered_set>

namespace Veltane {

class Weapon;

class Projectile : public RBGLSprites::RBGLSprite {
 public:
  Projectile();
  // A template. Errors of the sequence's pictures pass through.
  explicit Projectile(const fw::Ref<fw::XmlNode>& node);

  // Launches one projectile from this template; a template without a
  // sequence launches nothing. Returns the launched projectile (nil when
  // none was launched or the weapon is in no view).
  fw::Ref<Projectile> Fire(const fw::Ref<RBGLSprites::RBGLSprite>& weapon);

  double damage = 0.0;
  double lifespan = 0.0;
  double scalefrom = 1.0;
  double scaleto = 1.0;
  std::string type = "pressure";
  double vx = 0.0;
  double vy = 0.0;

  // The template's animation (launched projectiles play clones of it).
  [[nodiscard]] fw::Ref<Veltane::Sequence> TemplateSequence() const noexcept { return private_sequence_; }
  [[nodiscard]] bool HasCollidedWith(const fw::Ref<RBGLSprites::RBGLSprite>& other) const {
    return collidedWith.count(other) != 0;
  }

 private:
  void InstallHandlers();
  void OnCollision(const fw::Ref<RBGLSprites::RBGLSprite>& other);

  std::unordered_set<fw::Ref<RBGLSprites::RBGLSprite>> collidedWith;
  fw::Ref<Veltane::Sequence> private_sequence_;
};

}  // namespace Veltane
