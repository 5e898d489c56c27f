#pragma once
// One level, built afresh from its "level" element each time it begins:
// backdrop, bug factories, power-up drop table, boss, music, start and end
// texts. The play screen asks it every frame which bug spawns now and how
// many harmful bugs are still to come.

#include "game/content/EndText.h"
#include "game/content/NameTable.h"
#include "game/content/StartText.h"

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Veltane {

class Boss;
class Bug;
class BugFactory;

// A drop table entry: the chance of a drop and the most drops in a level.
struct PowerupDrop {
  double probability = 0.05;
  int64_t max = 1;
};

class Level final {
 public:
  // Errors of the factories and the boss pass through.
  explicit Level(const fw::Ref<fw::XmlNode>& node);
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // Shuffles the factories and returns the first bug one of them gives now.
  fw::Ref<Bug> SpawnBug(double t);
  // The sum of the factories' counts, an endless factory adding its -1.
  [[nodiscard]] int64_t BugsRemaining() const;
  // The bugs still to come from the counted harmful factories; an endless
  // factory adds nothing here (HasEndlessHarmfulFactory tells of it). A
  // level is complete only when this is 0 and no endless harmful factory is
  // still spawning.
  [[nodiscard]] int64_t HarmfulBugsRemaining() const;
  // Whether an endless factory of harmful bugs is part of the level.
  [[nodiscard]] bool HasEndlessHarmfulFactory() const;

  fw::Ref<fw::Picture> Backdrop;
  fw::Ref<Boss> boss;
  fw::Ref<EndText> endText;
  std::vector<fw::Ref<BugFactory>> factories;
  std::string Music;
  // Power-up name to drop table entry; the play screen copies it.
  NameTable<PowerupDrop> Powerups;
  fw::Ref<StartText> startText;
};

}  // namespace Veltane
