#pragma once
// Stands in for the desktop's metadata search (a query over an index of the
// files' attributes). Linux keeps no such index, so a query that can be made
// runs, is complete at once and finds nothing; the operations are here so
// that callers keep their shape and simply get an empty answer.

#include "framework/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

class FolderItem;

class FileSearch final {
 public:
  // A query from its text; a blank text makes no query (IsValid false).
  explicit FileSearch(const std::string& query);

  [[nodiscard]] bool IsValid() const noexcept { return valid_; }
  // Limits the search to these folders.
  void SetSearchScope(const std::vector<Ref<FolderItem>>& folders);
  // Starts gathering; false for a query that is not valid.
  bool Execute();
  [[nodiscard]] bool IsGatheringComplete() const noexcept { return complete_; }
  // Ends gathering; what was found stays readable.
  void Stop() noexcept { complete_ = executed_; }

  [[nodiscard]] int64_t ResultCount() const noexcept { return static_cast<int64_t>(results_.size()); }
  // The path of result `index`; OutOfBoundsException past the end.
  [[nodiscard]] const std::string& ResultPathAt(int64_t index) const;

 private:
  bool valid_ = false;
  bool executed_ = false;
  bool complete_ = false;
  std::vector<Ref<FolderItem>> scope_;
  std::vector<std::string> results_;
};

}  // namespace fw
