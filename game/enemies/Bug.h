#pragma once
// The game's enemy. Every bug kind of the bugs script becomes one template
// (built by the catalogue, never shown); every bug in play is a clone made
// by NewInstance, which shares its template's animations and sounds and
// copies its scripted values. A clone moves by itself in its sprite events
// once it is attached to a view that is a BugHost (the play screen).
//
// The stored animations are never played: showing one hands the sprite a
// copy with its own play state, so bugs of one kind animate independently.

#include "game/enemies/BugSequences.h"

#include "sprites/RBGLImageSequence.h"
#include "sprites/RBGLSprite.h"

#include "framework/base/Color.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace RBGL {
class RBGLGraphics;
}

namespace Veltane {

class BugBehaviour;
class BugFactory;
class BugHost;
class SoundBank;

class Bug : public RBGLSprites::RBGLSprite {
  struct CloneKey {
    explicit CloneKey() = default;
  };

 public:
  enum class AttackPattern : int64_t { Fly = 0, Crawl = 1, Thread = 2, Hover = 3, Travel = 4 };

  // A template read from one "bug" element of the bugs script. Only the
  // catalogue makes these.
  explicit Bug(const fw::Ref<fw::XmlNode>& node);
  // A clone of the template; NewInstance is the way to make one.
  Bug(CloneKey, const fw::Ref<Bug>& templateBug, const fw::Ref<BugFactory>& factory);
  ~Bug() override;

  double angle = 0.0;
  AttackPattern attack = AttackPattern::Fly;
  double attackPeriodFrom = 0.0;
  double AttackPeriodTo = 0.0;
  fw::Ref<BugBehaviour> behaviour;
  bool burning = false;
  int64_t capturePoints = 0;
  double Damage = 0.0;
  bool dead = false;
  bool descending = true;
  double flySpeed = 0.0;
  double flyTime = 0.0;
  bool hasEntered = false;
  double health = 0.0;
  int64_t killPoints = 0;
  double lastAttack = 0.0;
  std::string name;
  double ov = 0.0;
  bool poisonous = false;
  double toff = 0.0;
  double ty = 0.0;
  double va = 0.0;
  double vx = 0.0;
  double vy = 0.0;
  double walkSpeed = 0.0;
  double walkWobble = 0.0;

  // Handlers of the sprite's events.
  virtual bool Event_Action(const fw::Variant& tag);
  virtual void Event_NextFrame(double dt);
  virtual void Event_PaintUnder(const fw::Ref<RBGL::RBGLGraphics>& g);

  // Damage from weapons and projectiles; a lethal hit starts the death of
  // its kind. A dead bug ignores them.
  virtual void Burn(double damage);
  virtual void Capture(double damage);
  virtual void Hurt(double damage);
  virtual void Poison(double damage);
  // The damage of a weapon or projectile of that type (case ignored):
  // "electric" and "fire" burn, "poison" poisons, "capture" captures, any
  // other hurts.
  void TakeDamage(const std::string& type, double damage);

  [[nodiscard]] virtual bool CanAttack() const;
  [[nodiscard]] virtual bool CanCrawl() const;
  [[nodiscard]] virtual bool CanFly() const;
  [[nodiscard]] virtual bool CanHover() const;

  virtual void ConstrainToArm();
  // The first frame of the kind's "death" animation, or nil.
  [[nodiscard]] virtual fw::Ref<fw::Picture> GetDeathFrame() const;
  // Chooses the starting place and animation from the attack pattern.
  virtual void Init();
  [[nodiscard]] virtual bool IsAttacking() const;
  // A new bug of this kind tied to the factory (which may be nil), placed
  // and started but not attached.
  [[nodiscard]] virtual fw::Ref<Bug> NewInstance(const fw::Ref<BugFactory>& factory);
  [[nodiscard]] virtual bool OverArm();
  // Shows the named animation (a missing name changes nothing); a tag that
  // is not nil arms a timer of the shown animation's duration.
  virtual void PlaySequence(std::string_view sequenceName, const fw::Variant& tag = {});
  virtual void PlaySequenceOnce(std::string_view sequenceName, const fw::Variant& tag = {});
  using RBGLSprites::RBGLSprite::QueueSequence;
  virtual void QueueSequence(std::string_view sequenceName);
  // Turns a fresh bug into one that approaches from its present position.
  virtual void SetTravel(double chance);
  [[nodiscard]] virtual bool ShouldAttack();
  virtual void WrapCoords();

  // Read-only views of the private state.
  [[nodiscard]] fw::Ref<Bug> Creator() const noexcept { return creator; }
  [[nodiscard]] fw::Ref<BugFactory> Factory() const noexcept { return factory.Value(); }
  [[nodiscard]] const fw::Ref<BugSequences>& Sequences() const noexcept { return sequences; }
  [[nodiscard]] const fw::Ref<SoundBank>& Sounds() const noexcept { return sounds; }
  [[nodiscard]] double TimeToIdleSound() const noexcept { return timeToIdleSound; }
  [[nodiscard]] double ChanceOfArrival() const noexcept { return chanceOfArrival; }
  // The screen the bug lives on, or nil.
  [[nodiscard]] BugHost* Host() const;

 private:
  void InstallHandlers();
  [[nodiscard]] fw::Ref<Bug> SelfBug();
  void StartSequence(std::string_view sequenceName, const fw::Variant& tag, bool once);
  // The common start of the four damage operations; True when the hit kills.
  bool Hit(double damage, fw::Color flash);
  void DieBurning(const char* sound, const char* timerTag, double period, fw::Color tint);
  void PlaySound(const char* soundName, bool highPriority);
  void StepFly(double dt, double t);
  void StepCrawl(double dt, double t, BugHost& host);
  void StepThread(double dt, double t);
  void StepTravel(double dt, double t);

  double chanceOfArrival = 0.0;
  fw::Ref<Bug> creator;
  fw::WeakRef<BugFactory> factory;
  fw::Ref<BugSequences> sequences;
  fw::Ref<SoundBank> sounds;
  double timeToIdleSound = 0.0;
};

}  // namespace Veltane
