/*
 * Turns one script record into a template bug, clones it for play, and runs each clone from its
 * entry on the playfield to its death, capture or escape. A clone shares the template's animations
 * and sounds but owns its health, position and timers. The attack field is its state: Init places
 * the bug by it, and Event_NextFrame picks the step method by it, which may switch it to another
 * pattern. Damage enters through Hit, and the blow that kills leads to one of three endings, which
 * set dead and leave the rest to timers and sprite animations.
 */
#include "game/enemies/Bug.h"

#include "game/content/Error.h"
#include "game/content/Sequence.h"
#include "game/content/SoundBank.h"
#include "game/content/Veltane.h"
#include "game/enemies/BugBehaviour.h"
#include "game/enemies/BugFactory.h"
#include "game/enemies/BugHost.h"
#include "game/enemies/BugHover.h"
#include "game/enemies/Smear.h"
#include "game/enemies/Smoke.h"
#include "game/enemies/Splat.h"

#include "core/XMLData.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"
#include "sprites/RBGLSpriteView.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Veltane {

namespace {

constexpr double kPi = 3.14159;
const fw::Color kRed(0xFF0000);
const fw::Color kWhite(0xFFFFFF);
const fw::Color kPaleGreen(0x7FFF7F);

// The shortest weave period a flight is given: the turn step divides by it.
constexpr double kShortestWeave = 0.05;

}  // namespace

// Builds a template. Missing fields take the defaults given here; with health left at 0 the first
// hit kills, since Hit tests for health at or below 0.
Bug::Bug(const fw::Ref<fw::XmlNode>& node) {
  InstallHandlers();
  const XMLData record(node);
  name = record.GetRawString("name", "");

  sequences = fw::New<BugSequences>();
  const fw::Ref<fw::XmlNodeList> list = node->Xql("sequence");
  for (int64_t k = 0; k < list->Length(); ++k) {
    const fw::Ref<fw::XmlNode> element = list->Item(k);
    sequences->Add(XMLData(element).GetRawString("@name", ""), fw::New<Veltane::Sequence>(element));
  }
  sounds = fw::New<SoundBank>(node->Xql("sound"));

  health = record.GetDouble("health", 0.0);
  poisonous = record.GetBoolean("poisonous", false);

  const std::string word = record.GetRawString("attack-pattern", "");
  if (word.empty() || fw::Equals(word, "fly")) {
    attack = AttackPattern::Fly;
  } else if (fw::Equals(word, "hover")) {
    attack = AttackPattern::Hover;
  } else if (fw::Equals(word, "crawl")) {
    attack = AttackPattern::Crawl;
  } else if (fw::Equals(word, "thread")) {
    attack = AttackPattern::Thread;
  } else {
    // An unknown word is logged and attack keeps its initial value, so one bad entry does not stop
    // the loading.
    Log(Error::LoadBugs(nullptr, "Invalid attack pattern \"" + word + "\""));
  }

  // Seconds between bites. With both ends left at 1, ShouldAttack says yes as soon as one second
  // has passed, without a draw.
  attackPeriodFrom = record.GetDouble("attack-period/@from", 1.0);
  AttackPeriodTo = record.GetDouble("attack-period/@to", 1.0);
  Damage = record.GetDouble("damage", 1.0);
  walkSpeed = record.GetDouble("speed[@type='walking']", 1.0);
  flySpeed = record.GetDouble("speed[@type='flying']", 1.0);
  killPoints = record.GetInteger("points/@kill", 1);
  capturePoints = record.GetInteger("points/@capture", 1);
}

// Builds a bare clone; NewInstance copies the scripted values in afterwards. The template is held
// strongly because later clones are made through it, while the factory is held weakly, so a bug on
// the screen does not keep it alive.
Bug::Bug(CloneKey, const fw::Ref<Bug>& templateBug, const fw::Ref<BugFactory>& factoryRef) {
  InstallHandlers();
  creator = templateBug;
  SetGroup(1);
  SetCentered(true);
  Priority = 1.0;
  factory = fw::WeakRef<BugFactory>(factoryRef);
}

Bug::~Bug() = default;

// The handlers capture plain this. They are members of the bug itself, so a counted reference
// inside them would form a cycle and the bug would never be freed.
void Bug::InstallHandlers() {
  Action = [this](const fw::Variant& tag) { return Event_Action(tag); };
  NextFrame = [this](double dt) { Event_NextFrame(dt); };
  PaintUnder = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_PaintUnder(g); };
}

// Works once a Ref owns the bug, so it must not be called from a constructor. This is why Init,
// which may need it, runs as a separate step after fw::New.
fw::Ref<Bug> Bug::SelfBug() {
  return fw::Ref<Bug>(std::static_pointer_cast<Bug>(shared_from_this()));
}

// Null when the bug is in no view or the view is no BugHost. The pointer is borrowed: it does not
// keep the view alive.
BugHost* Bug::Host() const {
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  return dynamic_cast<BugHost*>(view.get());
}

// ---- Cloning and animations ------------------------------------------------

fw::Ref<Bug> Bug::NewInstance(const fw::Ref<BugFactory>& factoryRef) {
  // A clone passes the request on to its template, so the new bug starts with the scripted health
  // and pattern and not with what this one has left.
  if (creator) return creator->NewInstance(factoryRef);
  auto bug = fw::New<Bug>(CloneKey{}, SelfBug(), factoryRef);
  bug->sequences = sequences;
  bug->sounds = sounds;
  if (fw::Ref<fw::Picture> picture = Image()) bug->SetImage(picture);
  bug->health = health;
  bug->poisonous = poisonous;
  bug->Damage = Damage;
  bug->attack = attack;
  // A random first wait of 0 to 5 seconds keeps bugs that enter together from sounding together.
  bug->timeToIdleSound = 5.0 * Rnd();
  bug->walkSpeed = walkSpeed;
  bug->flySpeed = flySpeed;
  bug->attackPeriodFrom = attackPeriodFrom;
  bug->AttackPeriodTo = AttackPeriodTo;
  bug->capturePoints = capturePoints;
  bug->killPoints = killPoints;
  bug->name = name;
  // Must come last: Init chooses the place by attack and starts an animation from sequences, which
  // are both copied above.
  bug->Init();
  return bug;
}

void Bug::Init() {
  // The playfield is the main window's content in play; the game keeps its
  // size where the display switch put it.
  const double w = static_cast<double>(WindowWidth);
  const double h = static_cast<double>(WindowHeight);
  switch (attack) {
    case AttackPattern::Fly: {
      // The start lies on a circle around the top left corner with the playfield's diagonal as
      // radius, so it is outside the playfield. For 800 by 600 the radius is 1000; an angle of kPi
      // / 2 gives about X = 1000, Y = 0.
      angle = kPi * Rnd();
      const double d = std::sqrt(w * w + h * h);
      X = d * std::sin(angle);
      Y = d * std::cos(angle);
      Orientation = angle + kPi;
      // The floor matters because Rnd may return 0 and StepFly divides by ov.
      ov = std::max(10.0 * Rnd(), kShortestWeave);
      PlaySequence("flying");
      break;
    }
    case AttackPattern::Crawl:
      X = w + 100.0;
      Y = 460.0 + 30.0 * Rnd();
      PlaySequence("crawling");
      SetFlipX(true);
      break;
    case AttackPattern::Thread:
      X = w * Rnd();
      Y = -100.0;
      PlaySequence("descending");
      break;
    case AttackPattern::Hover:
      // A hovering bug gets no place here; the behaviour object takes over its movement and what
      // is painted under it.
      behaviour = fw::New<BugHover>(SelfBug());
      break;
    default:
      break;
  }
}

// A name that is not found leaves the current animation running, and a given tag is then timed by
// that one's length.
void Bug::StartSequence(std::string_view sequenceName, const fw::Variant& tag, bool once) {
  if (sequences) {
    if (const fw::Ref<RBGLSprites::RBGLImageSequence> stored = sequences->Find(sequenceName)) {
      SetSequence(stored);
      if (const fw::Ref<RBGLSprites::RBGLImageSequence> shown = Sequence()) {
        if (once) {
          shown->PlayOnce();
        } else {
          shown->Play();
        }
      }
    }
  }
  // Without a shown animation, or with one of no length, there is nothing
  // to time: a timer of no period would fire on every frame.
  if (!tag.IsNil()) {
    const fw::Ref<RBGLSprites::RBGLImageSequence> shown = Sequence();
    if (shown && shown->Duration() > 0.0) SetTimer(shown->Duration(), tag);
  }
}

void Bug::PlaySequence(std::string_view sequenceName, const fw::Variant& tag) {
  StartSequence(sequenceName, tag, false);
}

void Bug::PlaySequenceOnce(std::string_view sequenceName, const fw::Variant& tag) {
  StartSequence(sequenceName, tag, true);
}

void Bug::QueueSequence(std::string_view sequenceName) {
  if (!sequences) return;
  if (const fw::Ref<RBGLSprites::RBGLImageSequence> stored = sequences->Find(sequenceName))
    RBGLSprites::RBGLSprite::QueueSequence(stored);
}

fw::Ref<fw::Picture> Bug::GetDeathFrame() const {
  if (!sequences || !sequences->death) return {};
  return sequences->death->CurrentFrame();
}

// Having the animation is what grants the ability: a kind without a "flying" sequence does not
// take off in StepCrawl, and one without "crawling" does not land on the arm.
bool Bug::CanAttack() const { return sequences && sequences->attack; }
bool Bug::CanCrawl() const { return sequences && sequences->crawling; }
bool Bug::CanFly() const { return sequences && sequences->flying; }
bool Bug::CanHover() const { return sequences && sequences->hovering; }

void Bug::PlaySound(const char* soundName, bool highPriority) {
  if (sounds) sounds->Play(soundName, highPriority, ScreenX());
}

// ---- Movement and attack ---------------------------------------------------

void Bug::Event_NextFrame(double dt) {
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  BugHost* host = dynamic_cast<BugHost*>(view.get());
  if (!host) throw fw::NilObjectException();
  const double t = view->RunTime;

  // Zero means not set yet. The first frame starts the bite clock, so the wait counts from the
  // bug's entry and not from the start of the level.
  if (lastAttack == 0.0) lastAttack = t;

  // The order of the checks matters. A dead bug falls even while the host is paused, a biting bug
  // stands still until its animation ends, and the idle sound counts down during a pause.
  if (dead) {
    // The fall gains speed: after one second it is about 500 pixels a second for a burned or
    // poisoned bug, about 100 for others.
    vy += (burning ? 500.0 : 100.0) * dt;
    Y += vy * dt;
    return;
  }

  if (IsAttacking()) return;

  timeToIdleSound -= dt;
  if (timeToIdleSound <= 0.0) {
    PlaySound("idle", false);
    timeToIdleSound = Rnd() * 5.0 + 2.0;
  }

  if (host->Paused()) return;

  switch (attack) {
    case AttackPattern::Fly:
      StepFly(dt, t);
      break;
    case AttackPattern::Crawl:
      StepCrawl(dt, t, *host);
      break;
    case AttackPattern::Thread:
      StepThread(dt, t);
      break;
    case AttackPattern::Hover:
      if (behaviour) {
        // The behaviour may be let go of while it runs (a death): keep it.
        const fw::Ref<BugBehaviour> keep = behaviour;
        keep->Update(dt);
      }
      break;
    case AttackPattern::Travel:
      StepTravel(dt, t);
      break;
  }
}

void Bug::StepFly(double dt, double t) {
  // The draw comes first, so each flying frame uses one random number whether or not the bug is
  // over the arm. Over it, the chance to land is one in ten per frame.
  if (Rnd() > 0.9 && CanCrawl() && OverArm()) {
    lastAttack = t;
    attack = AttackPattern::Crawl;
    Priority = 1.0;
    PlaySequence("crawling");
    ConstrainToArm();
    const bool left = Rnd() > 0.5;
    // While crawling, descending means walking left; StepThread uses the same field for moving
    // down.
    descending = left;
    SetFlipX(left);
    Orientation = 0.0;
    return;
  }

  // A script may give no flying speed; such a bug would hang outside the
  // playfield for ever and hold its level open.
  const double speed = flySpeed > 0.0 ? flySpeed : 1.0;
  MoveUp(300.0 * dt * speed);
  // The turn rate swings between -1 and 1 radian a second as angle grows, which makes the path
  // weave. A larger ov gives slower, wider bends.
  Orientation += std::sin(angle) * dt;
  angle += dt / ov;

  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  const double w = static_cast<double>(view->Width());
  const double h = static_cast<double>(view->Height());
  // Two kinds of wrapping: tight at the playfield's edges once the bug has been inside, and half a
  // view further out before that, so it is not moved while still approaching.
  if (hasEntered) {
    WrapCoords();
  } else {
    // Kept near the view until it has been inside. A wrap also turns it
    // towards the view's centre: carried over to the far side still on its
    // old heading (or along an edge, just outside it), a bug could circle
    // out of sight and out of reach for as long as its slow turn takes,
    // holding its level open.
    bool wrapped = true;
    if (X > 1.5 * w) {
      X = -0.5 * w;
    } else if (X < -0.5 * w) {
      X = 1.5 * w;
    } else if (Y > 1.5 * h) {
      Y = -0.5 * h;
    } else if (Y < -0.5 * h) {
      Y = 1.5 * h;
    } else {
      wrapped = false;
    }
    // Heading 0 points up and grows clockwise. In an 800 by 600 view a bug leaving at X = 1210, Y
    // = 300 is put at X = -400 and gets atan2(800, 0), a quarter turn, so it faces right towards
    // the centre.
    if (wrapped) Orientation = std::atan2(0.5 * w - X, Y - 0.5 * h);
  }
  if (X >= 0.0 && X < w && Y >= 0.0 && Y < h) hasEntered = true;
}

void Bug::StepCrawl(double dt, double t, BugHost& host) {
  walkWobble += dt;
  Orientation = 0.1 * std::sin(walkWobble);

  // The bite lands at once and its animation follows. From the next frame IsAttacking holds the
  // bug in place until that animation ends and the queued crawl takes over.
  if (ShouldAttack()) {
    lastAttack = t;
    host.Bite(SelfBug());
    PlaySequenceOnce("attack");
    PlaySound("attack", true);
    QueueSequence("crawling");
  }

  // A script may give no walking speed (or a backward one); such a bug
  // would stand past the right edge for ever and hold its level open.
  const double s = dt * 90.0 * (walkSpeed > 0.0 ? walkSpeed : 1.0);
  // The bug patrols between X = 300 and X = 900, turning at each end, and is kept from rising
  // above Y = 460. At walking speed 1 it covers 90 pixels a second, so one way takes under seven
  // seconds.
  if (descending) {
    MoveRight(-s);
    if (Y < 460.0) {
      Y = 460.0;
      Orientation = -Orientation;
    }
    if (X < 300.0) {
      X = 300.0;
      descending = false;
      SetFlipX(false);
    }
  } else {
    MoveRight(s);
    if (Y < 460.0) {
      Y = 460.0;
      Orientation = -Orientation;
    }
    if (X > 900.0) {
      descending = true;
      SetFlipX(true);
    }
  }

  // One chance in a hundred per frame, so the time spent crawling depends on the frame rate: about
  // 1.7 seconds on average at 60 frames a second.
  if (Rnd() > 0.99 && CanFly()) {
    attack = AttackPattern::Fly;
    Priority = 1.5;
    PlaySequence("flying");
    // A kind scripted to crawl never had its weave chosen; the turn step
    // divides by it.
    if (!(ov >= kShortestWeave)) ov = std::max(10.0 * Rnd(), kShortestWeave);
    // A NaN or infinite angle would make the sine in StepFly NaN, and Orientation, which is summed
    // up from it, would stay NaN.
    if (!std::isfinite(angle)) angle = 0.0;
  }
}

void Bug::StepThread(double dt, double t) {
  if (CanCrawl() && OverArm()) {
    lastAttack = t;
    attack = AttackPattern::Crawl;
    Priority = 1.0;
    PlaySequence("crawling");
    ConstrainToArm();
    SetFlipX(true);
    Orientation = 0.0;
    return;
  }
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  const double h = static_cast<double>(view->Height());
  // Down at 300 pixels a second to four fifths of the view's height, then up at 150. Once above Y
  // = -100, out of sight, it takes a new X for the next descent.
  if (descending) {
    Y += 300.0 * dt;
    if (Y > h) Y = h;
    if (Y > 0.8 * h) descending = false;
  } else {
    Y -= 150.0 * dt;
    if (Y < -100.0) {
      X = Rnd() * static_cast<double>(view->Width());
      descending = true;
    }
  }
}

void Bug::StepTravel(double dt, double t) {
  Y += vy * dt;
  vy += va * dt;
  X += vx * dt;

  const double bottom = static_cast<double>(WindowHeight);
  // A traveller that starts on the bottom edge is already full size there.
  const double span = bottom - ty;
  // The share of the way from the start height ty to the bottom edge, which sets both sway and
  // size. With ty = 400 and a bottom of 600, Y = 500 gives 0.5: half size and half a sway cycle
  // done.
  const double p = std::abs(span) < 1e-9 ? 1.0 : (Y - ty) / span;
  vx = 100.0 * std::sin(2.0 * kPi * p + toff);

  if (vx != 0.0) {
    SetFlipX(vx < 0.0);
    Orientation = std::atan(vy / vx);
  } else {
    SetFlipX(true);
  }

  // Testing vx for 0 first keeps the division out of that case. A slope above 3, about 72 degrees,
  // counts as steep and shows the bug from the top if it has that animation.
  const bool steep = vx == 0.0 || std::abs(vy / vx) > 3.0;
  if (steep && sequences && sequences->top) {
    PlaySequence("top");
  } else {
    PlaySequence("crawling");
  }

  // Both axes take the size directly: a scale that once reached 0 would
  // otherwise stay 0 for good, and the bug would arrive invisible.
  const double size = std::abs(p);
  ScaleX = FlipX() ? -size : size;
  ScaleY = size;

  // More than 200 pixels below the edge the journey is over; between 100 and 200 the chance per
  // frame rises evenly, so at 150 it is one half. This spreads out the arrivals.
  const double d = Y - bottom;
  bool leaves = false;
  if (d > 200.0) {
    leaves = true;
  } else if (d > 100.0) {
    leaves = Rnd() < (d - 100.0) / 100.0;
  }
  if (!leaves) return;

  if (Rnd() <= chanceOfArrival) {
    attack = AttackPattern::Crawl;
    // Sets the last bite back by part of the shortest wait. With a wait of 4 and a draw of 0.5 the
    // bug counts as having bitten 2 seconds ago, so it cannot bite for 2 more.
    lastAttack = t - Rnd() * attackPeriodFrom;
    SetGroup(1);
    Priority = 1.0;
    ScaleX = FlipX() ? -1.0 : 1.0;
    ScaleY = 1.0;
    Orientation = 0.0;
    // Needs attack to be Crawl already: it then moves the bug past the right edge, from where it
    // walks in.
    Init();
    return;
  }
  // It escapes: its factory may send another, and it no longer counts on
  // the screen even when the factory is gone.
  if (const fw::Ref<BugFactory> owner = factory.Value()) owner->Increment();
  Close();
}

// Call it after the bug has its starting height, because ty is taken from Y here and StepTravel
// measures progress from it.
void Bug::SetTravel(double chance) {
  chanceOfArrival = chance;
  attack = AttackPattern::Travel;
  vy = Rnd() * 0.5 + 0.5;
  va = Rnd() * 4.0 + 1.0;
  SetGroup(0);
  Priority = -1.0;
  toff = Rnd() * kPi;
  ty = Y;
}

bool Bug::ShouldAttack() {
  if (!CanAttack()) return false;
  if (ScreenX() > static_cast<double>(WindowWidth) - 30.0) return false;
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  if (!view) return false;
  const double e = view->RunTime - lastAttack;
  if (e < attackPeriodFrom) return false;
  if (e >= AttackPeriodTo) return true;
  // The chance per frame grows from 0 to 1 across the period: with 2 to 6 seconds and 3 gone it is
  // 0.25. The two tests above ensure that the divisor is positive here, even when both ends are
  // equal.
  return Rnd() < (e - attackPeriodFrom) / (AttackPeriodTo - attackPeriodFrom);
}

bool Bug::IsAttacking() const {
  const fw::Ref<RBGLSprites::RBGLImageSequence> shown = Sequence();
  if (!shown || !sequences || !sequences->attack) return false;
  if (shown->Compare(sequences->attack) != 0) return false;
  return shown->IsPlaying();
}

bool Bug::OverArm() {
  BugHost* host = Host();
  if (!host || !host->arm) return false;
  return host->arm->IntersectingPoint(X, Y);
}

void Bug::ConstrainToArm() {
  BugHost* host = Host();
  if (!host) return;
  const double left = static_cast<double>(host->ArmLeft);
  const double top = static_cast<double>(host->ArmTop);
  X = std::min(std::max(X, left), left + static_cast<double>(host->ArmWidth));
  Y = std::min(std::max(Y, top), top + static_cast<double>(host->ArmHeight));
}

void Bug::WrapCoords() {
  const double w = static_cast<double>(WindowWidth);
  const double h = static_cast<double>(WindowHeight);
  if (X < 0.0) {
    X = w - X;
  } else if (X >= w) {
    X = X - w;
  }
  if (Y < 0.0) {
    Y = h - Y;
  } else if (Y >= h) {
    Y = Y - h;
  }
}

void Bug::Event_PaintUnder(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (dead) return;
  if (behaviour) {
    behaviour->PaintUnder(g);
    return;
  }
  if (attack != AttackPattern::Thread) return;
  g->SetPenWidth(2.0);
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 127));
  // Drawn relative to the bug, so -Y is the top of the playfield and the thread reaches from there
  // to the bug.
  g->DrawLine(0.0, -Y, 0.0, 0.0);
}

// ---- Damage, death and capture --------------------------------------------

bool Bug::Hit(double damage, fw::Color flash) {
  if (dead) return false;
  health -= damage;
  SetTint(RBGL::RBGLColor(flash));
  Animate(1.0, {"Tint", kWhite});
  return health <= 0.0;
}

void Bug::Hurt(double damage) {
  if (!Hit(damage, kRed)) return;
  const fw::Ref<Bug> self = SelfBug();
  // Drawn in two statements because C++ leaves the order of evaluating call arguments open; an
  // injected random source thus gives the same colour each time. Red ranges over 0 to 254, green
  // over 128 to 254.
  const double r1 = Rnd();
  const double r2 = Rnd();
  const fw::Color gore = fw::Color::RGB(static_cast<uint8_t>(std::trunc(r1 * 255.0)),
                                        static_cast<uint8_t>(std::trunc(r2 * 127.0 + 128.0)), 0);
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  BugHost* host = dynamic_cast<BugHost*>(view.get());

  auto splat = fw::New<Splat>(self, gore);
  if (view) view->Attach(splat);
  PlaySound("splatted", true);
  if (host) host->SpawnPowerup(self);
  dead = true;
  SetGroup(0);
  // Clearing must come before the death animation and its timer are set, or it would remove them
  // too. It also drops a crawl still queued after a bite.
  ClearTimers();
  ClearSequences();
  PlaySequence("death");
  SetTimer(2.0, "deathFinished");
  if (host) host->AwardKill(self);
  auto smear = fw::New<Smear>(self, gore);
  if (view) view->Attach(smear);
  // If the blow came from inside the behaviour's own Update, the reference held in Event_NextFrame
  // keeps it alive until that call returns.
  behaviour = nullptr;
}

void Bug::DieBurning(const char* sound, const char* timerTag, double period, fw::Color tint) {
  const fw::Ref<Bug> self = SelfBug();
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  BugHost* host = dynamic_cast<BugHost*>(view.get());
  if (host) host->SpawnPowerup(self);
  PlaySound(sound, true);
  dead = true;
  SetGroup(0);
  ClearTimers();
  ClearSequences();
  // Drops the fade back to white that Hit has just started, which would otherwise work against the
  // new tint.
  ClearAnimations();
  PlaySequence("death");
  SetTimer(period, timerTag);
  Animate(0.5, {"Tint", tint});
  // Picks the direction of the spin: 5 radians one way or the other over three seconds.
  const double n = Rnd() < 0.5 ? 0.0 : 1.0;
  Animate(3.0, {"Orientation", Orientation + (n - 0.5) * 10.0});
  SetTimer(1.0, "deathFinished");
  burning = true;
  if (host) host->AwardKill(self);
  behaviour = nullptr;
}

void Bug::TakeDamage(const std::string& type, double damage) {
  const std::string kind = fw::Lowercase(type);
  if (kind == "electric" || kind == "fire") {
    Burn(damage);
  } else if (kind == "poison") {
    Poison(damage);
  } else if (kind == "capture") {
    Capture(damage);
  } else {
    // Unknown damage types land here too, so a new weapon word still hurts.
    Hurt(damage);
  }
}

void Bug::Burn(double damage) {
  if (!Hit(damage, kRed)) return;
  DieBurning("burned", "burn", 0.05, fw::Color(0x000000));
}

void Bug::Poison(double damage) {
  if (!Hit(damage, kPaleGreen)) return;
  DieBurning("poisoned", "poisoned", 0.1, fw::Color(0x00FF00));
}

void Bug::Capture(double damage) {
  if (!Hit(damage, kRed)) return;
  const fw::Ref<Bug> self = SelfBug();
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  BugHost* host = dynamic_cast<BugHost*>(view.get());
  PlaySound("collect", true);
  dead = true;
  SetGroup(0);
  ClearTimers();
  ClearSequences();
  const double spotX = host ? host->CaptureX() : 0.0;
  const double spotY = host ? host->CaptureY() : 0.0;
  // Flies to the host's capture spot in 0.3 seconds while making five full turns (31.4159 is ten
  // times pi), then closes. No death animation or "deathFinished" timer is involved.
  Animate(0.3, {"x", spotX, "y", spotY, "Orientation", Orientation + 31.4159, "Close", true});
  if (host) host->AwardCapture(self);
  behaviour = nullptr;
}

bool Bug::Event_Action(const fw::Variant& tag) {
  if (tag.Type() != fw::Variant::TypeString) return false;
  const std::string text = tag.StringValue();
  if (fw::Equals(text, "deathFinished")) {
    FadeOut(2.0, true);
    return false;
  }
  const bool burn = fw::Equals(text, "burn");
  if (!burn && !fw::Equals(text, "poisoned")) return false;
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  auto smoke = fw::New<Smoke>(SelfBug(), burn ? kWhite : kPaleGreen);
  if (view) view->Attach(smoke);
  // The result tells the timer whether to go on: smoke keeps coming until the fade started by
  // "deathFinished" has lowered Opacity far enough, which for poison is sooner than for fire.
  return View() && Opacity > (burn ? 0.25 : 0.75);
}

}  // namespace Veltane
