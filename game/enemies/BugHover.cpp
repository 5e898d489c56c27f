/*
 * Drives a bug by alternating flight and hovering, with inFlight choosing the branch that a frame
 * runs. The constructor places the bug beyond a window edge; the frames after that are timed by
 * the view's RunTime, so the bug must be attached to a view before its first update. A flight
 * heads for the window's centre until the bug has entered, and only then follows its own angle.
 */
#include "game/enemies/BugHover.h"

#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/BugHost.h"

#include "sprites/RBGLSpriteView.h"

#include <cmath>

namespace Veltane {

namespace {
constexpr double kPi = 3.14159;
}

BugHover::BugHover(const fw::Ref<Veltane::Bug>& bug) : BugBehaviour(bug) {
  Begin = [this] { OnBegin(); };
  NextFrame = [this](double step) { OnNextFrame(step); };
  // Raised last, because OnBegin runs only if its handler is already in place.
  Begin();
}

void BugHover::OnBegin() {
  const fw::Ref<Veltane::Bug> bug = Bug();
  if (!bug) return;
  const double w = static_cast<double>(WindowWidth);
  const double h = static_cast<double>(WindowHeight);
  angle = Rnd() * kPi * 2.0;
  switch (static_cast<int>(std::floor(Rnd() * 4.0))) {
    case 0:
      bug->X = -100.0;
      bug->Y = Rnd() * h;
      break;
    case 1:
      bug->X = w + 100.0;
      bug->Y = Rnd() * h;
      break;
    case 2:
      bug->X = Rnd() * w;
      bug->Y = -100.0;
      break;
    default:
      bug->X = Rnd() * w;
      bug->Y = h + 100.0;
      break;
  }
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = bug->View();
  hoverTime = view ? view->RunTime : 0.0;
  bug->PlaySequence("hovering");
  inFlight = true;
  hoverAngle = Rnd() * kPi * 2.0;
  hoverRadius = Rnd() + 1.0;
  hoverSpeed = Rnd() * 4.0 + 3.0;
}

void BugHover::OnNextFrame(double step) {
  const fw::Ref<Veltane::Bug> bug = Bug();
  if (!bug) return;
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = bug->View();
  const double t = view->RunTime;
  const double w = static_cast<double>(WindowWidth);
  const double h = static_cast<double>(WindowHeight);

  if (inFlight) {
    if (bug->X >= 0.0 && bug->X < w && bug->Y >= 0.0 && bug->Y < h) bug->hasEntered = true;
    if (bug->hasEntered) {
      bug->X += std::sin(angle) * step * 500.0;
      bug->Y += std::cos(angle) * step * 500.0;
    } else {
      const double dx = w * 0.5 - bug->X;
      const double dy = h * 0.5 - bug->Y;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > 0.0) {
        // The approach covers 1000 units a second: at a distance of 500, a step of 0.02 gives k =
        // 0.04 and a move of 20.
        const double k = step * 1000.0 / d;
        bug->X += dx * k;
        bug->Y += dy * k;
      }
    }
    if (bug->hasEntered) bug->WrapCoords();
    // The limit is drawn anew each frame, so a flight can end from 0.1 seconds after flyTime and
    // does not go on past 0.6.
    if (t - bug->flyTime > Rnd() * 0.5 + 0.1) {
      inFlight = false;
      hoverTime = t;
    }
    return;
  }

  if (bug->IsAttacking()) return;

  if (bug->OverArm() && !bug->CanCrawl() && bug->ShouldAttack()) {
    bug->lastAttack = t;
    if (BugHost* host = bug->Host()) host->Bite(bug);
    bug->PlaySequence("attack");
    bug->QueueSequence("hovering");
  }

  if (t - hoverTime > Rnd() + 1.0) {
    inFlight = true;
    bug->flyTime = t;
    // About one flight in four takes a quarter of kPi, which moves X and Y equally. Before entry
    // the angle is left alone, since the approach does not use it.
    if (bug->hasEntered) angle = Rnd() > 0.75 ? 0.7853975 : Rnd() * kPi * 2.0;
    return;
  }
  hoverAngle += step * hoverSpeed;
  bug->Y += std::sin(hoverAngle) * hoverRadius;
  bug->X += std::cos(hoverAngle) * hoverRadius * 0.5;
}

}  // namespace Veltane
