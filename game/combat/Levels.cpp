#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"

#include "game/combat/Powerups.h"
#include "game/content/ContentScript.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bugs.h"

#include "core/XMLData.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace Veltane::Levels {
namespace {

constexpr char kScript[] = "scripts/levels.xml";

// The level elements of the last load that read whole, in file order.
using Catalogue = CatalogueState<std::vector<fw::Ref<fw::XmlNode>>>;

Catalogue& State() {
  static Catalogue catalogue;
  return catalogue;
}

// The bug names a level asks for: its factories' and its boss's.
std::vector<std::string> BugNames(const XMLData& level) {
  std::vector<std::string> names = level.GetRawStrings("bug/@name");
  for (const auto& name : level.GetRawStrings("boss[1]/spawnbugs/@name")) names.push_back(name);
  return names;
}

std::unordered_set<std::string> Folded(const std::vector<std::string>& names) {
  std::unordered_set<std::string> set;
  for (const auto& name : names) set.insert(FoldCase(name));
  return set;
}

// A level that names a bug or a power-up that its catalogue lacks is
// refused while the scripts load, not later inside a collision. Catalogues
// not read yet are not checked here; CheckReferences runs again once they
// are.
void CheckLevels(const std::vector<fw::Ref<fw::XmlNode>>& levels) {
  const std::vector<std::string> bugList = Bugs::GetList();
  const std::vector<std::string> powerupList = Powerups::PowerupList();
  const auto bugs = Folded(bugList);
  const auto powerups = Folded(powerupList);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    XMLData level(levels[i]);
    const std::string which = "Level " + std::to_string(i + 1);
    // A boss's name is stored in the high scores beside the bug names and
    // under the same separators.
    const std::string boss = level.GetRawString("boss[1]/name", "");
    if (boss.find_first_of("|,:") != std::string::npos) {
      throw Error::LoadLevel(nullptr, "Invalid boss name \"" + boss + "\" in " + which + " of " + kScript + " file");
    }
    if (!bugList.empty()) {
      for (const auto& name : BugNames(level)) {
        if (!bugs.count(FoldCase(name))) {
          throw Error::LoadLevel(nullptr, which + " names the bug \"" + name + "\", not found in scripts/bugs.xml file");
        }
      }
    }
    if (!powerupList.empty()) {
      for (const auto& name : level.GetRawStrings("powerup/@name")) {
        if (!powerups.count(FoldCase(name))) {
          throw Error::LoadLevel(nullptr,
                                 which + " names the powerup \"" + name + "\", not found in scripts/powerups.xml file");
        }
      }
    }
  }
}

// A bugs script read again is checked against the levels read here: the
// levels answer the bug catalogue below them for the whole run, from before
// the first load (when they name nothing yet).
const bool kAnswersTheBugCatalogue = [] {
  Bugs::LevelsMissing = [](const std::function<bool(const std::string&)>& has) { return MissingBug(has); };
  return true;
}();

}  // namespace

void LoadList() {
  State().Load(
      Error::ErrorType::Levels, kScript, "levels/level", "levels",
      [](std::vector<fw::Ref<fw::XmlNode>>& levels, const fw::Ref<fw::XmlNode>& node) { levels.push_back(node); },
      CheckLevels);
}

void CheckReferences() { CheckLevels(State().index); }

std::string MissingBug(const std::function<bool(const std::string&)>& has) {
  const auto& levels = State().index;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (const auto& name : BugNames(XMLData(levels[i]))) {
      if (!has(name)) return "Level " + std::to_string(i + 1) + " names the bug \"" + name + "\"";
    }
  }
  return {};
}

fw::Ref<Level> LoadLevel(int64_t index) {
  const auto& levels = State().index;
  if (index < 1 || index > static_cast<int64_t>(levels.size())) {
    throw Error::LoadLevel(nullptr, "Level index out of range");
  }
  return fw::New<Level>(levels[static_cast<std::size_t>(index - 1)]);
}

int64_t Count() { return static_cast<int64_t>(State().index.size()); }

bool HasChanged() { return State().HasChanged(kScript); }

void private_Reset() { State().Reset(); }

}  // namespace Veltane::Levels
