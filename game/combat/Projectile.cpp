/*
 * Launches moving, damaging sprites from templates. A template's position and velocity are written
 * in the weapon's own frame, and Fire turns them by the weapon's orientation into the view's
 * frame. The launched object comes from the default constructor, which installs the movement and
 * collision handlers that the constructor reading a node leaves out.
 */
#include "game/combat/Projectile.h"

#include "game/combat/Boss.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"

#include "sprites/RBGLSpriteView.h"

#include "core/XMLData.h"

#include "framework/base/Text.h"

#include <cmath>

namespace Veltane {

Projectile::Projectile() { InstallHandlers(); }

Projectile::Projectile(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  if (node) {
    fw::Ref<fw::XmlNodeList> sequences = node->Xql("sequence");
    // Just the first sequence is used. With none, private_sequence_ stays null and Fire launches
    // nothing.
    if (sequences->Length() > 0) {
      private_sequence_ = fw::New<Veltane::Sequence>(sequences->Item(0));
      SetSequence(private_sequence_);
    }
  }
  damage = data.GetDouble("damage", 0.0);
  type = data.GetRawString("type", "pressure");
  // In a template X and Y hold the offset from the weapon, not a place on the screen.
  X = data.GetDouble("offset/@x", 0.0);
  Y = data.GetDouble("offset/@y", 0.0);
  vx = data.GetDouble("velocity/@x", 0.0);
  vy = data.GetDouble("velocity/@y", 0.0);
  scalefrom = data.GetDouble("scale/@from", 1.0);
  scaleto = data.GetDouble("scale/@to", 1.0);
  lifespan = data.GetDouble("lifespan", 0.0);
}

void Projectile::InstallHandlers() {
  NextFrame = [this](double dt) {
    X += vx * dt;
    Y += vy * dt;
  };
  Collision = [this](const fw::Ref<RBGLSprites::RBGLSprite>& other) { OnCollision(other); };
}

fw::Ref<Projectile> Projectile::Fire(const fw::Ref<RBGLSprites::RBGLSprite>& weapon) {
  // A template without an animation has nothing to show: it launches
  // nothing rather than an invisible sprite that still hurts.
  if (!private_sequence_ || !weapon) return nullptr;
  fw::Ref<RBGLSprites::RBGLSpriteView> view = weapon->View();
  if (!view) return nullptr;
  const double s = weapon->Scale();
  const double o = weapon->Orientation;
  auto p = fw::New<Projectile>();
  p->SetCentered(true);
  p->damage = damage;
  p->lifespan = lifespan;
  // The launched projectile's own private_sequence_ stays null, so it cannot act as a template.
  p->SetSequence(private_sequence_);
  // A harmless projectile does not join the weapon's group; OnCollision would ignore its touches
  // anyway.
  if (damage > 0.0) p->SetGroup(weapon->Group());
  p->Priority = weapon->Priority - 1.0;
  const double dx = s * X;
  const double dy = s * Y;
  // The offset is scaled, then rotated. With s = 0.75, an offset of (40, 0) and o a quarter turn,
  // dx is 30 and the projectile starts at the weapon's X and 30 beyond its Y.
  p->X = weapon->X + dx * std::cos(o) - dy * std::sin(o);
  p->Y = weapon->Y + dx * std::sin(o) + dy * std::cos(o);
  // A random turn of the picture alone; the flight direction comes from o below.
  p->Orientation = 3.14159 * 2.0 * Rnd();
  p->SetScale(s * scalefrom);
  p->type = type;
  p->scalefrom = 0.0;
  p->scaleto = 0.0;
  // The velocity is rotated but not scaled, so the weapon's scale does not change the speed.
  p->vx = vx * std::cos(o) - vy * std::sin(o);
  p->vy = vx * std::sin(o) + vy * std::cos(o);
  view->Attach(p);
  if (p->Sequence()) p->Sequence()->Play();
  p->Animate(lifespan, {fw::Variant("Opacity"), fw::Variant(0.0), fw::Variant("Scale"), fw::Variant(s * scaleto),
                        fw::Variant("Close"), fw::Variant(true)});
  return p;
}

void Projectile::OnCollision(const fw::Ref<RBGLSprites::RBGLSprite>& other) {
  if (damage <= 0.0 || !other || collidedWith.count(other) != 0) return;
  // Recorded before the damage, so an overlap lasting many frames hurts once. Sprites that are
  // neither bug nor boss are recorded too.
  collidedWith.insert(other);
  if (fw::Ref<Bug> bug = other.As<Bug>()) {
    bug->TakeDamage(type, damage);
  } else if (fw::Ref<Boss> boss = other.As<Boss>()) {
    boss->Hurt(damage);
  }
}

}  // namespace Veltane
