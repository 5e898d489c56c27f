#pragma once
// Hovering flight: the bug comes in from just outside an edge, then
// alternates short straight flights with hovering on a small ellipse, and
// bites while it hovers over the arm (only kinds that cannot crawl).

#include "game/enemies/BugBehaviour.h"

namespace Veltane {

class BugHover final : public BugBehaviour {
 public:
  // Places the bug outside a random edge and starts it flying (Begin).
  explicit BugHover(const fw::Ref<Veltane::Bug>& bug);

  double angle = 0.0;
  double hoverAngle = 0.0;
  double hoverRadius = 0.0;
  double hoverSpeed = 0.0;
  double hoverTime = 0.0;
  bool inFlight = false;

 private:
  void OnBegin();
  void OnNextFrame(double step);
};

}  // namespace Veltane
