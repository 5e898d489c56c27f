#pragma once
// What tests may see of the file search's walk: how often it asked the MIME
// database, and a moment between an entry's check and the opening of the
// folder it found.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace fw::detail {

// Counted by every search of the process, never reset by it.
struct FileSearchLookups {
  // An entry's type from its name: at most once per entry a walk tests.
  std::atomic<int64_t> byFileName{0};
  // A type identifier's MIME types by name: once per search that compares
  // types, however many terms and entries.
  std::atomic<int64_t> byName{0};
};
FileSearchLookups& FileSearchLookupCounts();

// Called on the walker, when set, with the path of a folder the walk has
// checked and is about to open. Set it only while no search runs.
extern std::function<void(const std::string& folderPath)> gFileSearchBeforeOpeningFolder;

}  // namespace fw::detail
