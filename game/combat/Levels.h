#pragma once
// The level catalogue: "scripts/levels.xml" read into its "level" elements,
// in play order, and a fresh Level built from one of them (1-based) each
// time a level begins. A script read again that turns out broken raises the
// game's error and leaves the catalogue as it was.

#include "game/combat/Level.h"

#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Veltane::Levels {

// Raises Veltane::Error of type Levels.
void LoadList();
// A new record; "Level index out of range" below 1 or above Count.
[[nodiscard]] fw::Ref<Level> LoadLevel(int64_t index);
[[nodiscard]] int64_t Count();
// Checks that every level's bugs and power-ups are in their catalogues
// (those already read); Veltane::Error of type Levels naming the level and
// the name. Powerups::LoadList runs it, as the last of the three to load.
void CheckReferences();
// For a bugs script read again: the first bug name of the levels (factory or
// boss spawner) for which has answers false, as "Level N names the bug
// \"x\""; empty when the levels need nothing the new script lacks.
[[nodiscard]] std::string MissingBug(const std::function<bool(const std::string&)>& has);
// True once per change of the script's modification time; never raises.
[[nodiscard]] bool HasChanged();

}  // namespace Veltane::Levels
