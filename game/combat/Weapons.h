#pragma once
// The weapon catalogue: "scripts/weapons.xml" read in file order (the
// player's weapon order), and one Weapon per name, built on its first
// request and shared from then on. A script read again that turns out
// broken raises the game's error and leaves the catalogue as it was.

#include "game/combat/Weapon.h"

#include "framework/base/Ref.h"

#include <string>
#include <vector>

namespace Veltane::Weapons {

// Raises Veltane::Error of type Weapons.
void LoadList();
// The weapon of that name (letter case ignored); "\"<name>\" not found in
// scripts/weapons.xml file" for a name the catalogue lacks.
[[nodiscard]] fw::Ref<Weapon> LoadWeapon(const std::string& name);
[[nodiscard]] std::vector<std::string> WeaponList();
[[nodiscard]] bool HasWeapon(const std::string& name);
// A new game: every weapon built so far is made idle with full ammunition
// (Weapon::StartGame). The play screen calls it when a game begins; a
// weapon first built later starts idle with no ammunition until given some.
void NewGame();
// True once per change of the script's modification time; never raises.
[[nodiscard]] bool HasChanged();

}  // namespace Veltane::Weapons
