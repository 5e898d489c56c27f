/*
 * Keeps one record per power-up name and turns it into a template when it is first wanted.
 * LoadList files bare records, and LoadPowerup builds from them and caches the result in the same
 * table. The weapons have to be loaded before LoadList for its weapon check to run, and the levels
 * and bugs too, because it ends by checking the levels' references.
 */
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"

#include "game/combat/Levels.h"
#include "game/combat/Weapons.h"
#include "game/content/ContentScript.h"
#include "game/content/NameTable.h"

#include "core/XMLData.h"

#include <exception>

namespace Veltane::Powerups {
namespace {

constexpr char kScript[] = "scripts/powerups.xml";

struct Entry {
  fw::Ref<fw::XmlNode> node;
  fw::Ref<Powerup> powerup;
};

NameTable<Entry>& Table() {
  static NameTable<Entry> table;
  return table;
}

}  // namespace

void LoadList() {
  // Sampled once, before any record is read. With an empty weapon catalogue the weapon names go
  // unchecked, since otherwise each record naming a weapon would be refused.
  const bool checkWeapons = !Weapons::WeaponList().empty();
  LoadCatalogue(Error::ErrorType::Powerups, kScript, "powerups/powerup", "powerups", Table(),
                [checkWeapons](NameTable<Entry>& table, const fw::Ref<fw::XmlNode>& node) {
                  XMLData data(node);
                  const std::string name = data.GetRawString("name", "");
                  const std::string weapon = data.GetRawString("weapon", "");
                  // Refused now, not when a player picks it up.
                  if (checkWeapons && !weapon.empty() && !Weapons::HasWeapon(weapon)) {
                    // This is thrown inside the guard of LoadContentScript, so the caller receives
                    // it as the root cause of the "Couldn't parse" error.
                    throw Error::LoadPowerups(nullptr, "Powerup \"" + name + "\" names the weapon \"" + weapon +
                                                           "\", not found in scripts/weapons.xml file");
                  }
                  // The null marks a template not yet built. After a reload all entries are null
                  // again, so the next request builds from the new record.
                  table.Set(name, Entry{node, nullptr});
                });
  // The levels were read before the bugs and power-ups existed: their
  // names are checked now that all three catalogues are in.
  Levels::CheckReferences();
}

fw::Ref<Powerup> LoadPowerup(const std::string& name) {
  Entry* entry = Table().Find(name);
  if (!entry) throw Error::LoadPowerups(nullptr, Error::NotFound(name, kScript));
  if (!entry->powerup) {
    // Built when a bug first drops it, in play.
    try {
      // If the constructor throws, the assignment never happens: the entry stays null and a later
      // request tries again.
      entry->powerup = fw::New<Powerup>(entry->node);
    } catch (const std::exception&) {
      throw Error::LoadPowerups(std::current_exception(),
                                "Powerup \"" + name + "\" of " + kScript + " could not be built:");
    }
  }
  // This is the shared template itself; changing it changes what later clones copy.
  return entry->powerup;
}

bool HasPowerup(const std::string& name) { return Table().HasKey(name); }

std::vector<std::string> PowerupList() {
  std::vector<std::string> names;
  for (const auto& [key, entry] : Table()) names.push_back(key);
  return names;
}

void private_Reset() { Table().Clear(); }

}  // namespace Veltane::Powerups
