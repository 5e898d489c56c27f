#pragma once
// The loading frame that every catalogue shares (levels, bugs, weapons,
// power-ups, screens, and the heads-up display layout):
//   1. the script must exist, else "Couldn't locate <script> file", raised
//      as it is;
//   2. its modification time is read before parsing;
//   3. under one guard: parse, select the records, "No <plural> in <script>
//      file" when there are none, then the caller's fill;
//   4. anything the guard catches becomes "Couldn't parse <script> file"
//      with the caught error as root cause.
// The caller fills a fresh table and swaps it in only after the frame
// returns, so a broken script read again while the game runs leaves the old
// catalogue whole.

#include "game/content/Error.h"

#include "framework/base/DateTime.h"
#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Veltane {

struct ContentScript {
  fw::Ref<fw::XmlDocument> document;
  std::vector<fw::Ref<fw::XmlNode>> records;
  // The file's modification time, read before parsing; nil when unknown.
  fw::Ref<fw::DateTime> modified;
};

// More records than a catalogue can sensibly hold (levels, bug kinds,
// weapons, power-ups, screens): each is read, checked and kept in memory
// while the loading bar stands still.
inline constexpr int64_t kMaxRecords = 1000;
// "More than 1000 levels in scripts/levels.xml file"
[[nodiscard]] std::string TooManyRecords(const std::string& plural, const std::string& script);

// query: the records' path from the document ("levels/level"). plural: the
// word of the empty-catalogue message ("levels"). requireRecords false skips
// the empty test (the heads-up display layout). fill runs inside the guard:
// whatever it raises, the game's own error included (a level naming an
// unknown bug), becomes the root cause of the "Couldn't parse" error, so the
// report always names the script first.
// modified, when given, receives the file's modification time before the
// parse, so that a broken script is not reported as changed again.
ContentScript LoadContentScript(Error::ErrorType type, const std::string& script, const std::string& query,
                                const std::string& plural, bool requireRecords,
                                const std::function<void(const ContentScript&)>& fill,
                                fw::Ref<fw::DateTime>* modified = nullptr);

// The load-and-index loop of the catalogues (weapons, power-ups, levels,
// bugs): the script read through LoadContentScript, each record handed in
// file order to add, which files it in a fresh index (or refuses it), then
// check run on the whole fresh index; both run inside the guard, so their
// errors become the cause of the "Couldn't parse" error. The fresh index
// replaces index only once all of that passed.
template <class Index>
using CatalogueAdd = std::function<void(std::type_identity_t<Index>& fresh, const fw::Ref<fw::XmlNode>& record)>;
template <class Index>
using CatalogueCheck = std::function<void(const std::type_identity_t<Index>& fresh)>;

template <class Index>
void LoadCatalogue(Error::ErrorType type, const std::string& script, const std::string& query,
                   const std::string& plural, Index& index, const CatalogueAdd<Index>& add,
                   const CatalogueCheck<Index>& check = nullptr, fw::Ref<fw::DateTime>* modified = nullptr) {
  Index fresh;
  (void)LoadContentScript(
      type, script, query, plural, true,
      [&](const ContentScript& loaded) {
        for (const auto& record : loaded.records) add(fresh, record);
        if (check) check(fresh);
      },
      modified);
  index = std::move(fresh);
}

// Whether the script was saved since lastModified, which then takes its new
// time. A script that went missing offers nothing to reload: false.
[[nodiscard]] bool ScriptChanged(const std::string& script, fw::Ref<fw::DateTime>& lastModified);

// What a catalogue read from a script keeps: its index and the script's
// modification time as its last load read it (also a load that failed, so
// a broken script is not reported as changed again until it is saved).
template <class Index>
struct CatalogueState {
  Index index;
  fw::Ref<fw::DateTime> lastModified;

  // LoadCatalogue into this index.
  void Load(Error::ErrorType type, const std::string& script, const std::string& query, const std::string& plural,
            const CatalogueAdd<Index>& add, const CatalogueCheck<Index>& check = nullptr) {
    LoadCatalogue(type, script, query, plural, index, add, check, &lastModified);
  }
  // Whether the script was saved since the last load.
  [[nodiscard]] bool HasChanged(const std::string& script) { return ScriptChanged(script, lastModified); }
  // Back to the empty catalogue, as before the first load.
  void Reset() { *this = CatalogueState{}; }
};

// The modification time of the script now; nil when it is missing.
[[nodiscard]] fw::Ref<fw::DateTime> ScriptModified(const std::string& script);
// Whether the two times differ (nil and nil are alike).
[[nodiscard]] bool ModifiedDiffers(const fw::Ref<fw::DateTime>& a, const fw::Ref<fw::DateTime>& b);

}  // namespace Veltane
