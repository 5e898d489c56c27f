#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"

#include "game/content/ContentScript.h"
#include "game/content/Error.h"
#include "game/content/NameTable.h"
#include "game/enemies/Bug.h"

#include "core/XMLData.h"

#include "framework/base/DateTime.h"
#include "framework/files/Xml.h"

#include <string>

namespace Veltane::Bugs {

namespace {

constexpr const char* kScript = "scripts/bugs.xml";

// One kind: its record until the first request, its template afterwards.
struct Entry {
  fw::Ref<fw::XmlNode> record;
  fw::Ref<Bug> templateBug;
};

using Catalogue = CatalogueState<NameTable<Entry>>;

Catalogue& State() {
  static Catalogue catalogue;
  return catalogue;
}

NameTable<Entry>& Kinds() { return State().index; }

}  // namespace

void LoadList() {
  // The script is re-read while a level runs: only one that read whole
  // replaces the kinds, so a half-edited save leaves the old ones playable.
  State().Load(
      Error::ErrorType::Bugs, kScript, "bugs/bug", "bugs",
      [](NameTable<Entry>& table, const fw::Ref<fw::XmlNode>& record) {
        const std::string name = XMLData(record).GetRawString("name", "");
        // The scores store kills as "name:count" lists joined by "," and
        // "|"; a name holding one of them would corrupt every stored score.
        if (name.find_first_of("|,:") != std::string::npos)
          throw Error::LoadBugs(nullptr, "Invalid bug name \"" + name + "\" in " + kScript + " file");
        table.Set(name, Entry{record, nullptr});
      },
      [](const NameTable<Entry>& table) {
        // Read again while the game runs, the script must still hold every
        // kind the levels release, or the next level could not be built.
        const std::string missing =
            LevelsMissing([&table](const std::string& name) { return table.HasKey(name); });
        if (!missing.empty())
          throw Error::LoadBugs(nullptr, missing + ", not found in " + std::string(kScript) + " file");
      });
}

fw::Ref<Bug> LoadBug(std::string_view name) {
  Entry* entry = Kinds().Find(name);
  if (!entry) throw Error::LoadBugs(nullptr, Error::NotFound(std::string(name), kScript));
  if (!entry->templateBug) {
    // A failure while reading leaves the record, so a later request reads
    // it again.
    try {
      entry->templateBug = fw::New<Bug>(entry->record);
    } catch (const std::exception&) {
      throw Error::LoadBugs(std::current_exception(),
                            "Bug \"" + std::string(name) + "\" of " + kScript + " could not be built:");
    }
    entry->record = nullptr;
    return entry->templateBug;
  }
  return entry->templateBug->NewInstance(nullptr);
}

std::vector<std::string> GetList() {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(Kinds().Count()));
  for (const auto& [name, entry] : Kinds()) names.push_back(name);
  return names;
}

bool HasChanged() { return State().HasChanged(kScript); }

void private_Reset() { State().Reset(); }

}  // namespace Veltane::Bugs
