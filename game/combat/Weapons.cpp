/*
 * Holds the weapon records and the objects built from them in one catalogue state, together with
 * the script's last modification time. LoadList fills the index with records, LoadWeapon builds
 * and caches on demand, and NewGame restarts what has been built. HasChanged compares the file
 * with the time that LoadList stored.
 */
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

using Catalogue = CatalogueState<NameTable<Entry>>;

Catalogue& State() {
  static Catalogue catalogue;
  return catalogue;
}

NameTable<Entry>& Weapons() { return State().index; }

}  // namespace

void LoadList() {
  State().Load(Error::ErrorType::Weapons, kScript, "weapons/weapon", "weapons",
               [](NameTable<Entry>& table, const fw::Ref<fw::XmlNode>& node) {
                 // Each load files null weapons, so after a reload LoadWeapon builds new objects,
                 // while holders of an earlier one keep the old object.
                 table.Set(XMLData(node).GetRawString("name", ""), Entry{node, nullptr});
               });
}

fw::Ref<Weapon> LoadWeapon(const std::string& name) {
  Entry* entry = Weapons().Find(name);
  if (!entry) throw Error::LoadWeapons(nullptr, Error::NotFound(name, kScript));
  if (!entry->weapon) {
    // Built on its first use, in play: the message names the script, as the
    // loading of the catalogue would have.
    try {
      // A constructor that throws leaves the entry null, so the next request tries again.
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
  for (const auto& [key, entry] : Weapons()) names.push_back(key);
  return names;
}

bool HasWeapon(const std::string& name) { return Weapons().HasKey(name); }

void NewGame() {
  for (auto& [key, entry] : Weapons()) {
    if (entry.weapon) entry.weapon->StartGame();
  }
}

// A true result also stores the new time, so the caller must act on it: the next call gives false
// until another save. Before any load no time is stored, and an existing script counts as changed.
bool HasChanged() { return State().HasChanged(kScript); }

// Forgets the modification time as well as the index.
void private_Reset() { State().Reset(); }

}  // namespace Veltane::Weapons
