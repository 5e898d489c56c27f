#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"

#include "game/content/ContentScript.h"
#include "game/content/NameTable.h"

#include "core/XMLData.h"

#include <exception>

namespace Veltane::Weapons {
namespace {

constexpr char kScript[] = "scripts/weapons.xml";

// The record until the weapon is first asked for, then the weapon.
struct Entry {
  fw::Ref<fw::XmlNode> node;
  fw::Ref<Weapon> weapon;
};

struct Catalogue {
  NameTable<Entry> private_weapons;
  fw::Ref<fw::DateTime> lastModified;
};

Catalogue& State() {
  static Catalogue catalogue;
  return catalogue;
}

}  // namespace

void LoadList() {
  Catalogue& c = State();
  LoadCatalogue(
      Error::ErrorType::Weapons, kScript, "weapons/weapon", "weapons", c.private_weapons,
      [](NameTable<Entry>& table, const fw::Ref<fw::XmlNode>& node) {
        table.Set(XMLData(node).GetRawString("name", ""), Entry{node, nullptr});
      },
      nullptr, &c.lastModified);
}

fw::Ref<Weapon> LoadWeapon(const std::string& name) {
  Entry* entry = State().private_weapons.Find(name);
  if (!entry) throw Error::LoadWeapons(nullptr, Error::NotFound(name, kScript));
  if (!entry->weapon) {
    // Built on its first use, in play: the message names the script, as the
    // loading of the catalogue would have.
    try {
      entry->weapon = fw::New<Weapon>(entry->node);
    } catch (const std::exception&) {
      throw Error::LoadWeapons(std::current_exception(),
                               "Weapon \"" + name + "\" of " + kScript + " could not be built:");
    }
  }
  return entry->weapon;
}

std::vector<std::string> WeaponList() {
  std::vector<std::string> names;
  for (const auto& [key, entry] : State().private_weapons) names.push_back(key);
  return names;
}

bool HasWeapon(const std::string& name) { return State().private_weapons.HasKey(name); }

void NewGame() {
  for (auto& [key, entry] : State().private_weapons) {
    if (entry.weapon) entry.weapon->StartGame();
  }
}

bool HasChanged() { return ScriptChanged(kScript, State().lastModified); }

void private_Reset() { State() = Catalogue{}; }

}  // namespace Veltane::Weapons
