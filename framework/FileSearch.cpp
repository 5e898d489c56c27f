#include "framework/FileSearch.h"

#include "framework/Exceptions.h"
#include "framework/FolderItem.h"

#include <algorithm>
#include <cctype>

namespace fw {

FileSearch::FileSearch(const std::string& query)
    : valid_(std::any_of(query.begin(), query.end(),
                         [](unsigned char c) { return !std::isspace(c); })) {}

void FileSearch::SetSearchScope(const std::vector<Ref<FolderItem>>& folders) { scope_ = folders; }

bool FileSearch::Execute() {
  if (!valid_) return false;
  executed_ = true;
  // Nothing is indexed here, so the whole gathering is already over.
  complete_ = true;
  return true;
}

const std::string& FileSearch::ResultPathAt(int64_t index) const {
  if (index < 0 || index >= ResultCount()) throw OutOfBoundsException();
  return results_[static_cast<std::size_t>(index)];
}

}  // namespace fw
