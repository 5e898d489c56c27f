#pragma once
// The power-up catalogue: "scripts/powerups.xml" by name (letter case
// ignored), one template per name built on its first request. A record that
// names a weapon the weapon catalogue lacks is refused when the list loads.
// A script read again that turns out broken raises the game's error and
// leaves the catalogue as it was.

#include "game/combat/Powerup.h"

#include "framework/base/Ref.h"

#include <string>
#include <vector>

namespace Veltane::Powerups {

// Raises Veltane::Error of type Powerups.
void LoadList();
// "\"<name>\" not found in scripts/powerups.xml file" for an unknown name.
[[nodiscard]] fw::Ref<Powerup> LoadPowerup(const std::string& name);
[[nodiscard]] bool HasPowerup(const std::string& name);
[[nodiscard]] std::vector<std::string> PowerupList();

}  // namespace Veltane::Powerups
