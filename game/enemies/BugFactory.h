#pragma once
// The timed spawner of one bug kind: a level makes one for each of its
// "bug" elements and a boss one for each "spawnbugs" element, and asks it
// for a bug on the frames on which the play screen may add one. Periods and
// start times are whole seconds. Bugs refer back to their factory weakly,
// so a factory lives exactly as long as its level or boss.

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>

namespace Veltane {

class Bug;

class BugFactory final : public std::enable_shared_from_this<BugFactory> {
 public:
  // Reads the element's attributes and takes the kind's template from the
  // bug catalogue, whose error (the kind is unknown) it passes on.
  explicit BugFactory(const fw::Ref<fw::XmlNode>& node);
  BugFactory(const BugFactory&) = delete;
  BugFactory& operator=(const BugFactory&) = delete;

  // The fixed release point; the boss moves it by its own position.
  int64_t x = 0;
  int64_t y = 0;

  // Bugs still to release; -1 for an endless factory.
  [[nodiscard]] int64_t Count() const noexcept { return mCount; }
  // A new bug when one is due at this time (seconds since the level
  // started), else nil.
  [[nodiscard]] fw::Ref<Bug> GetBug(double time);
  // Takes back a bug that left without arriving.
  void Increment() noexcept;
  // Whether the kind can attack.
  [[nodiscard]] bool Harmful() const;

  [[nodiscard]] const fw::Ref<Bug>& Template() const noexcept { return mTemplate; }
  [[nodiscard]] bool HasXandY() const noexcept { return hasXandY; }
  [[nodiscard]] double PeriodFrom() const noexcept { return periodFrom; }
  [[nodiscard]] double PeriodTo() const noexcept { return periodTo; }
  [[nodiscard]] double StartTime() const noexcept { return startTime; }
  [[nodiscard]] double NextSpawn() const noexcept { return nextSpawn; }
  [[nodiscard]] double ChanceOfArrival() const noexcept { return chanceOfArrival; }

 private:
  double chanceOfArrival = 1.0;
  bool hasXandY = false;
  int64_t mCount = -1;
  double nextSpawn = 0.0;
  double periodFrom = 3.0;
  double periodTo = 4.0;
  double startTime = 0.0;
  fw::Ref<Bug> mTemplate;
};

}  // namespace Veltane
