#include "game/combat/Weapon.h"

#include "game/combat/Boss.h"
#include "game/content/GameHost.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"

#include "sprites/RBGLSpriteView.h"

#include "core/XMLData.h"

#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Veltane {

namespace {

// The quarter turn of the lean, to the five decimals the game was tuned
// with: a little over a millionth of a radian short of pi / 2.
constexpr double kLeanQuarterTurn = 1.570795;
// At the left edge the rise over 0 is infinite and atan gives pi / 2 (or
// -pi / 2 below the corner): the lean is the quarter turn less (or plus)
// that. Above the corner it is the quarter turn's shortfall, about
// -0.0000013 radians, not zero.
constexpr double kLeanStraightAbove = kLeanQuarterTurn - std::numbers::pi / 2.0;
constexpr double kLeanStraightBelow = kLeanQuarterTurn + std::numbers::pi / 2.0;

}  // namespace

Weapon::Weapon(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  Name = data.GetRawString("name", "");
  if (node) {
    fw::Ref<fw::XmlNodeList> list = node->Xql("sequence");
    for (int64_t i = 0; i < list->Length(); ++i) {
      fw::Ref<fw::XmlNode> element = list->Item(i);
      sequences.Set(element->GetAttribute("name"), fw::New<Veltane::Sequence>(element));
    }
  }
  sounds = fw::New<SoundBank>(node ? node->Xql("sound") : fw::Ref<fw::XmlNodeList>());
  Show("idle");
  repeat = data.GetDouble("repeat/@period", 0.0);
  damage = data.GetDouble("damage", 0.0);
  type = data.GetRawString("type", "pressure");
  delayDamage = data.GetDouble("delay-damage", 0.0);
  MaxAmmo = data.GetDouble("maxammo", 0.0);
  if (node) {
    fw::Ref<fw::XmlNodeList> list = node->Xql("projectile");
    for (int64_t i = 0; i < list->Length(); ++i) projectiles.push_back(fw::New<Projectile>(list->Item(i)));
  }
  if (data.HasValue("offset/@x")) {
    SetOffsetX(data.GetDouble("offset/@x", 0.0));
    SetOffsetY(data.GetDouble("offset/@y", 0.0));
  }
  SetScale(0.75);

  Click = [this] { Event_Click(); };
  Cursor::NextFrame = [this](double dt) { Event_NextFrame(dt); };
  Collision = [this](const fw::Ref<RBGLSprites::RBGLSprite>& other) { Event_Collision(other); };
}

Weapon::~Weapon() = default;

fw::Ref<RBGLSprites::RBGLImageSequence> Weapon::GetIcon() const {
  const fw::Ref<Veltane::Sequence>* icon = sequences.Find("icon");
  // The heads-up display plays whatever it is given: a weapon without an
  // icon shows an empty one rather than stopping the game.
  if (!icon || !*icon) return fw::New<RBGLSprites::RBGLImageSequence>();
  return (*icon)->Clone();
}

void Weapon::StartGame() {
  currentState = State::Idle;
  collidedWith.clear();
  CurrentAmmo = MaxAmmo;
  firingBegan = 0.0;
  lastRepeat = 0.0;
  Show("idle");
}

double Weapon::Lean(double x, double y, double height) {
  // The angle between the vertical and the line from the window's
  // bottom-left corner: at the left edge (or in the corner) upright, on the
  // bottom edge a quarter turn; never the NaN of 0 / 0.
  const double rise = height - y;
  if (x <= 0.0) return rise > 0.0 ? kLeanStraightAbove : (rise < 0.0 ? kLeanStraightBelow : 0.0);
  return kLeanQuarterTurn - std::atan(rise / x);
}

double Weapon::RunTime() const {
  fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  return view ? view->RunTime : 0.0;
}

bool Weapon::SequencePlaying() const {
  fw::Ref<RBGLSprites::RBGLImageSequence> current = Sequence();
  return current && current->IsPlaying();
}

void Weapon::Show(const std::string& name) {
  const fw::Ref<Veltane::Sequence>* sequence = sequences.Find(name);
  if (!sequence || !*sequence) return;
  SetSequence(*sequence);
  if (Sequence()) Sequence()->Play();
}

void Weapon::FireProjectiles() {
  for (const auto& projectile : projectiles) (void)projectile->Fire(fw::Ref<RBGLSprites::RBGLSprite>(shared_from_this()));
}

void Weapon::Event_Click() {
  if (currentState != State::Idle || !HasAmmo()) return;
  currentState = State::Firing;
  firingBegan = RunTime();
  sounds->Play("fire", true, ScreenX());
  Show("firing");
  lastRepeat = RunTime();
  FireProjectiles();
}

void Weapon::EndFiring() {
  CurrentAmmo = std::max(CurrentAmmo - 1.0, 0.0);
  if (sequences.HasKey("reloading")) {
    Show("reloading");
    currentState = State::Reloading;
  } else {
    Show("idle");
    currentState = State::Idle;
  }
  collidedWith.clear();
}

void Weapon::Event_NextFrame(double) {
  double height = static_cast<double>(GameHost::MainWindowHeight());
  if (height <= 0.0) height = static_cast<double>(WindowHeight);
  Orientation = Lean(X, Y, height);
  switch (currentState) {
    case State::Reloading:
      if (SequencePlaying()) return;
      Show("idle");
      currentState = State::Idle;
      collidedWith.clear();
      return;
    case State::Idle:
      return;
    case State::Firing:
      break;
  }
  if (repeat > 0.0 && HasAmmo() && RunTime() - lastRepeat >= repeat) {
    lastRepeat += repeat;
    sounds->Play("fire", true, ScreenX());
    FireProjectiles();
    CurrentAmmo = std::max(CurrentAmmo - 1.0, 0.0);
  }
  bool ends = false;
  if (MaxAmmo > 0.0 && CurrentAmmo == 0.0) {
    ends = true;
  } else if (repeat > 0.0 && !pressed) {
    ends = true;
  } else if (repeat == 0.0 && !SequencePlaying() && !pressed) {
    ends = true;
  } else if (repeat < 0.0 && !pressed) {
    // A negative period makes no repeats; the firing still ends when the
    // button is let go, so the weapon never hangs in its firing.
    ends = true;
  }
  if (ends) EndFiring();
}

void Weapon::Event_Collision(const fw::Ref<RBGLSprites::RBGLSprite>& other) {
  if (!other || damage <= 0.0 || currentState != State::Firing) return;
  if (!(repeat > 0.0 || SequencePlaying())) return;
  if (collidedWith.count(other) != 0) return;
  if (RunTime() - firingBegan < delayDamage) return;
  collidedWith.insert(other);
  if (fw::Ref<Bug> bug = other.As<Bug>()) {
    bug->TakeDamage(type, damage);
    sounds->Play("hit", true, ScreenX());
  } else if (fw::Ref<Boss> boss = other.As<Boss>()) {
    boss->Hurt(damage);
    sounds->Play("hit", true, ScreenX());
  }
}

}  // namespace Veltane
