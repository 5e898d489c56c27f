/*
 * Reads one spawner's settings from its XML element and hands out new bugs of its kind as time
 * passes. GetBug is polled with the level time, and the remaining count and next due time carry
 * over between calls. Increment gives one release back.
 */
#include "game/enemies/BugFactory.h"

#include "game/content/Numbers.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"

#include "core/XMLData.h"

#include <algorithm>
#include <cmath>

namespace Veltane {

BugFactory::BugFactory(const fw::Ref<fw::XmlNode>& node) {
  const XMLData element(node);
  mCount = element.GetInteger("@count", -1);
  // Periods and start times are whole seconds, as the levels script has them.
  const int64_t from = element.GetInteger("@periodFrom", 3);
  periodFrom = static_cast<double>(from);
  periodTo = static_cast<double>(element.GetInteger("@periodTo", SaturatingAdd(from, 1)));
  const double r = Rnd();
  startTime = static_cast<double>(element.GetInteger("@startTime", static_cast<int64_t>(std::trunc(r * 3.0))));
  chanceOfArrival = element.GetDouble("@chanceOfArrival", 1.0);
  if (element.HasValue("@x") || element.HasValue("@y")) {
    hasXandY = true;
    x = element.GetInteger("@x", 0);
    y = element.GetInteger("@y", 0);
  }
  mTemplate = Bugs::LoadBug(element.GetRawString("@name", ""));
}

fw::Ref<Bug> BugFactory::GetBug(double time) {
  if (mCount == 0) return {};
  if (time < startTime) return {};
  // Zero means that no due time is set yet. With periods 3 and 4, a first call at time 2 sets it
  // between 5 and 6 and returns nil.
  if (nextSpawn == 0.0) {
    nextSpawn = Rnd() * (periodTo - periodFrom) + (periodFrom + time);
    if (time < nextSpawn) return {};
  } else if (time < nextSpawn) {
    return {};
  }

  mCount = mCount > 0 ? mCount - 1 : -1;
  const fw::Ref<BugFactory> self(weak_from_this().lock());
  fw::Ref<Bug> bug = mTemplate->NewInstance(self);
  if (hasXandY) {
    bug->X = static_cast<double>(x);
    bug->Y = static_cast<double>(y);
    // SetTravel works from the bug's present position, so X and Y must be set before it.
    if (bug->CanCrawl() && !bug->CanFly()) bug->SetTravel(chanceOfArrival);
  }
  nextSpawn = Rnd() * (periodTo - periodFrom) + (periodFrom + time);
  return bug;
}

void BugFactory::Increment() noexcept {
  // An endless factory stays at -1; an exhausted one goes from 0 to 1 and can release again once
  // nextSpawn is reached.
  if (mCount >= 0) mCount = SaturatingAdd(mCount, 1);
}

bool BugFactory::Harmful() const { return mTemplate->CanAttack(); }

}  // namespace Veltane
