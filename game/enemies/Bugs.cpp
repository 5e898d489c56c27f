#include "game/enemies/Bugs.h"

#include "game/content/Error.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"

#include "core/XMLData.h"

#include "framework/DateTime.h"
#include "framework/FolderItem.h"
#include "framework/Text.h"
#include "framework/Xml.h"

#include <exception>
#include <optional>

namespace Veltane::Bugs {

namespace {

constexpr const char* kScript = "scripts/bugs.xml";

// One kind: its record until the first request, its template afterwards.
struct Entry {
  std::string name;
  fw::Ref<fw::XmlNode> record;
  fw::Ref<Bug> templateBug;
};

struct Catalogue {
  std::vector<Entry> bugs;
  bool loaded = false;
  std::optional<fw::DateTime> lastModified;
};

Catalogue& State() {
  static Catalogue catalogue;
  return catalogue;
}

Entry* FindEntry(std::string_view name) {
  for (Entry& entry : State().bugs)
    if (fw::Equals(entry.name, name)) return &entry;
  return nullptr;
}

std::optional<fw::DateTime> ModificationDate(const fw::Ref<fw::FolderItem>& file) {
  if (!file || !file->Exists()) return std::nullopt;
  const fw::Ref<fw::DateTime> date = file->ModificationDateTime();
  if (!date) return std::nullopt;
  return *date;
}

}  // namespace

void LoadList() {
  Catalogue& state = State();
  state.bugs.clear();
  state.loaded = true;

  const fw::Ref<fw::FolderItem> file = Resource(kScript);
  if (!file || !file->Exists()) throw Error::LoadBugs(nullptr, Error::CouldNotLocate(kScript));
  state.lastModified = ModificationDate(file);

  fw::Ref<fw::XmlNodeList> records;
  fw::Ref<fw::XmlDocument> document;
  try {
    document = fw::New<fw::XmlDocument>();
    document->LoadXmlFile(file->NativePath());
    records = document->Xql("bugs/bug");
  } catch (...) {
    throw Error::LoadBugs(std::current_exception(), Error::CouldNotParse(kScript));
  }
  if (records->Length() == 0) throw Error::LoadBugs(nullptr, Error::NoRecords("bugs", kScript));

  for (int64_t k = 0; k < records->Length(); ++k) {
    fw::Ref<fw::XmlNode> record;
    std::string name;
    try {
      record = records->Item(k);
      name = XMLData(record).GetRawString("name", "");
    } catch (...) {
      throw Error::LoadBugs(std::current_exception(), Error::CouldNotParse(kScript));
    }
    // The scores store kills as "name:count" lists joined by "," and "|";
    // a name holding one of them would corrupt every stored score.
    if (name.find_first_of("|,:") != std::string::npos)
      throw Error::LoadBugs(nullptr, "Invalid bug name \"" + name + "\" in " + kScript + " file");
    if (Entry* entry = FindEntry(name)) {
      entry->record = record;
      entry->templateBug = nullptr;
    } else {
      state.bugs.push_back(Entry{name, record, nullptr});
    }
  }
}

fw::Ref<Bug> LoadBug(std::string_view name) {
  Entry* entry = FindEntry(name);
  if (!entry) throw Error::LoadBugs(nullptr, Error::NotFound(std::string(name), kScript));
  if (!entry->templateBug) {
    // A failure while reading leaves the record, so a later request reads
    // it again.
    auto templateBug = fw::New<Bug>(entry->record);
    entry = FindEntry(name);
    if (!entry) return templateBug;
    entry->templateBug = templateBug;
    entry->record = nullptr;
    return templateBug;
  }
  return entry->templateBug->NewInstance(nullptr);
}

std::vector<std::string> GetList() {
  std::vector<std::string> names;
  names.reserve(State().bugs.size());
  for (const Entry& entry : State().bugs) names.push_back(entry.name);
  return names;
}

bool HasChanged() {
  Catalogue& state = State();
  const std::optional<fw::DateTime> date = ModificationDate(Resource(kScript));
  if (date == state.lastModified) return false;
  state.lastModified = date;
  return true;
}

void private_Reset() { State() = Catalogue{}; }

}  // namespace Veltane::Bugs
