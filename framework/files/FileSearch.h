#pragma once
// Stands in for the desktop's metadata search. Linux keeps no system-wide
// index of the files' attributes, so the search walks its scope folders on a
// thread of its own and tests each entry against the query as it goes.
//
// The query language is the common part of the metadata query syntax:
//   attribute comparisons   kMDItemFSName == "*.txt"cd
//   combined with           &&, || and parentheses (&& binds tighter)
// Attributes: kMDItemFSName and kMDItemDisplayName (the entry's name; texts
// compare with == and !=, "*" matches any run of characters, "\*" a star;
// the modifiers after the closing quote are c, ignore letter case, and d,
// ignore accents), kMDItemContentType and kMDItemContentTypeTree (the type
// the name's extension gives, as a MIME type or one of the common type
// identifiers of documents, pictures, sound, video, archives and text; the
// tree also holds the types it is a kind of, up to the broad kinds such as
// public.image, public.archive, public.data and public.content), and
// kMDItemContentModificationDate or kMDItemFSContentChangeDate (compared
// with ==, !=, <, <=, > and >= against $time.now, $time.now(seconds added)
// or $time.iso(an ISO 8601 date)). Any other text makes no query.
//
// The walk goes depth first, a folder's entries in name order, at most 32
// folders deep; it never follows a symbolic link (each folder is opened
// from its parent's descriptor, never through a link, so a folder swapped
// for a link mid-walk leads nowhere) and skips folders it cannot read. Results come in walk order. There are no live updates: the search is
// complete when the walk ends.

#include "framework/base/Ref.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fw {

class FileDescriptor;
class FolderItem;

class FileSearch final {
 public:
  // A query from its text; text outside the language makes no query
  // (IsValid false).
  explicit FileSearch(const std::string& query);
  // Stops a walk that still runs and waits for it.
  ~FileSearch();
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  [[nodiscard]] bool IsValid() const noexcept { return query_ != nullptr; }
  // Limits the search to these folders; with none the user's home folder is
  // searched.
  void SetSearchScope(const std::vector<Ref<FolderItem>>& folders);
  // Starts the walk and returns at once; false for a query that is not valid
  // or when there is no folder to search.
  bool Execute();
  [[nodiscard]] bool IsGatheringComplete() const noexcept { return complete_.load(); }
  // Ends the walk and waits for it; what was found stays readable.
  void Stop();

  [[nodiscard]] int64_t ResultCount() const;
  // The path of result `index`; OutOfBoundsException past the end.
  [[nodiscard]] std::string ResultPathAt(int64_t index) const;

  struct Query;
  struct TypeTable;

 private:
  void Walk(std::vector<std::string> roots, double now);
  void WalkFolder(const FileDescriptor& folderFd, const std::string& folder, int depth, double now, const TypeTable* types);

  std::shared_ptr<const Query> query_;
  std::vector<Ref<FolderItem>> scope_;
  bool executed_ = false;
  std::atomic<bool> complete_{false};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> results_;
  std::thread walker_;
};

}  // namespace fw
