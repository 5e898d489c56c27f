/*
 * Turns a level element into ready objects once, in the constructor, and afterwards answers spawn
 * requests and counts from the factories it holds. The totals are summed anew on each call from
 * the factories' own counts, so they follow every change there. A negative count marks an endless
 * factory.
 */
#include "game/combat/Level.h"

#include "game/combat/Boss.h"
#include "game/content/Numbers.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/BugFactory.h"

#include "core/XMLData.h"

namespace Veltane {

Level::Level(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  Backdrop = LoadPicture(data.GetRawString("backdrop", ""));
  if (node) {
    fw::Ref<fw::XmlNodeList> bugs = node->Xql("bug");
    for (int64_t i = 0; i < bugs->Length(); ++i) factories.push_back(fw::New<BugFactory>(bugs->Item(i)));
    fw::Ref<fw::XmlNodeList> drops = node->Xql("powerup");
    for (int64_t i = 0; i < drops->Length(); ++i) {
      XMLData drop(drops->Item(i));
      Powerups.Set(drop.GetRawString("@name", ""),
                   PowerupDrop{drop.GetDouble("@probability", 0.05), drop.GetInteger("@max", 1)});
    }
    fw::Ref<fw::XmlNodeList> bosses = node->Xql("boss");
    if (bosses->Length() > 0) boss = fw::New<Boss>(bosses->Item(0));
  }
  Music = data.GetRawString("music/@path", "");
  startText = fw::New<StartText>(data.GetNode("start-text"));
  endText = fw::New<EndText>(data.GetNode("end-text"));
}

Level::~Level() = default;

fw::Ref<Bug> Level::SpawnBug(double t) {
  // Shuffling on each call keeps an early factory from always being asked first; it also reorders
  // the public factories vector, so no index into it stays valid across calls.
  Shuffle(factories);
  for (const auto& factory : factories) {
    if (fw::Ref<Bug> bug = factory->GetBug(t)) return bug;
  }
  return nullptr;
}

int64_t Level::BugsRemaining() const {
  int64_t sum = 0;
  for (const auto& factory : factories) sum = SaturatingAdd(sum, factory->Count());
  return sum;
}

int64_t Level::HarmfulBugsRemaining() const {
  int64_t sum = 0;
  for (const auto& factory : factories) {
    // Skipping negative counts keeps an endless factory from hiding a real bug: harmful counts of
    // 1 and -1 give 1 here, but 0 in BugsRemaining.
    if (factory->Harmful() && factory->Count() > 0) sum = SaturatingAdd(sum, factory->Count());
  }
  return sum;
}

bool Level::HasEndlessHarmfulFactory() const {
  for (const auto& factory : factories) {
    if (factory->Harmful() && factory->Count() < 0) return true;
  }
  return false;
}

}  // namespace Veltane
