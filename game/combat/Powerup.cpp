/*
 * Takes a pick-up from template to launched clone to collected. Appear copies a template's values
 * into a fresh object, whose default constructor installs the frame and collision handlers; the
 * constructor that reads a node installs neither. The handlers share two flags: the frame handler
 * sets active, and the collision handler calls Collect only while active is set and collected is
 * not.
 */
#include "game/combat/Powerup.h"

#include "game/combat/CombatHost.h"
#include "game/combat/Cursor.h"
#include "game/combat/CursorHost.h"
#include "game/combat/FlyToPoints.h"
#include "game/content/Veltane.h"

#include "sprites/RBGLSpriteView.h"

#include "core/XMLData.h"

namespace Veltane {

Powerup::Powerup() { InstallHandlers(); }

Powerup::Powerup(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  name = data.GetRawString("name", "");
  SetImage(LoadPicture(data.GetRawString("sequence/frame/@file", "")));
  ammo = data.GetDouble("ammo", 0.0);
  health = data.GetDouble("health", 0.0);
  points = data.GetInteger("points", 0);
  weapon = data.GetRawString("weapon", "");
}

void Powerup::InstallHandlers() {
  NextFrame = [this](double dt) { Event_NextFrame(dt); };
  Collision = [this](const fw::Ref<RBGLSprites::RBGLSprite>& other) { Event_Collision(other); };
}

fw::Ref<Powerup> Powerup::Appear(double x, double y) const {
  auto clone = fw::New<Powerup>();
  clone->weapon = weapon;
  clone->name = name;
  clone->ammo = ammo;
  clone->health = health;
  clone->points = points;
  clone->SetImage(Image());
  clone->Priority = 100.0;
  clone->SetGroup(1);
  clone->SetCentered(true);
  clone->X = x;
  clone->Y = y;
  // With r = 0.5 the drift is 75 pixels a second: -75 from x = 500, +75 from x = 300. A start at
  // exactly 400 drifts right.
  const double r = Rnd();
  // 400 is the middle of the 800-pixel playfield the drift aims for.
  clone->vx = x > 400.0 ? -(50.0 + 50.0 * r) : 50.0 + 50.0 * r;
  // Against the 500 per second gained in Event_NextFrame, the rise lasts 1.2 s and covers about
  // 360 pixels.
  clone->vy = -600.0;
  return clone;
}

void Powerup::Event_NextFrame(double dt) {
  X += vx * dt;
  Y += vy * dt;
  // A collected clone gets no more gravity and is not closed for leaving the window; the animation
  // begun in Collect closes it.
  if (collected) return;
  if (!active) {
    fw::Ref<CursorHost> screen = View().As<CursorHost>();
    fw::Ref<Cursor> cursor = screen ? screen->Cursor() : nullptr;
    // Arming waits for a frame in which a cursor exists and does not overlap the clone. Without
    // this a clone that appears under the cursor would be picked up at once.
    if (cursor && !cursor->CollidingWith(fw::Ref<RBGLSprites::RBGLSprite>(shared_from_this()))) active = true;
  }
  vy += 500.0 * dt;
  if (ScreenY() > static_cast<double>(WindowHeight) + 100.0) Close();
}

void Powerup::Event_Collision(const fw::Ref<RBGLSprites::RBGLSprite>& other) {
  if (other && other.As<Cursor>() && active && !collected) Collect();
}

void Powerup::Collect() {
  if (collected) return;
  // Set first, so that touches during the flight cannot hand out the gifts again.
  collected = true;
  SetGroup(0);
  double tx = HUD::PointsX;
  double ty = HUD::PointsY;
  // Ammunition decides before health: a pick-up with both flies to the weapon spot, one with
  // neither to the points.
  if (ammo > 0.0) {
    tx = HUD::WeaponX;
    ty = HUD::WeaponY;
  } else if (health > 0.0) {
    tx = HUD::HealthX;
    ty = HUD::HealthY;
  }
  Animate(0.3, {fw::Variant("x"), fw::Variant(tx), fw::Variant("y"), fw::Variant(ty), fw::Variant("Close"),
                fw::Variant(true)});
  // Event_NextFrame still adds the velocity after collection, so any speed left here would be
  // added to the animated position.
  vx = 0.0;
  vy = 0.0;
  if (fw::Ref<CombatHost> screen = View().As<CombatHost>()) {
    screen->GotPowerup(fw::Ref<Powerup>(std::static_pointer_cast<Powerup>(shared_from_this())));
  }
}

}  // namespace Veltane
