#pragma once
// The pick-up that may drop where a bug dies. The catalogue keeps one
// template per name; Appear makes the clone the play screen attaches. The
// clone jumps up, drifts toward the middle and falls; once the cursor has
// left it, touching it picks it up: it flies to its heads-up display spot
// in 0.3 s and the play screen applies its gifts at once.

#include "sprites/RBGLSprite.h"

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>

namespace Veltane {

class Powerup : public RBGLSprites::RBGLSprite {
 public:
  Powerup();
  // A template from a "powerup" record.
  explicit Powerup(const fw::Ref<fw::XmlNode>& node);

  // A new, unattached clone centred on (x, y), launched upward.
  [[nodiscard]] fw::Ref<Powerup> Appear(double x, double y) const;
  void Collect();

  bool active = false;
  double ammo = 0.0;
  bool collected = false;
  double health = 0.0;
  std::string name;
  int64_t points = 0;
  double vx = 0.0;
  double vy = 0.0;
  std::string weapon;

  // The handlers, public for the tests that drive them.
  void Event_NextFrame(double dt);
  void Event_Collision(const fw::Ref<RBGLSprites::RBGLSprite>& other);

 private:
  void InstallHandlers();
};

}  // namespace Veltane
