#pragma once
// The library's HTML viewer: shows HTML text held in memory by writing it to
// a page file of its own, in a folder private to this program (readable by
// the user alone), and deletes every page file it wrote when it goes.
// Failures are told to the user in message boxes.

#include "framework/files/FolderItem.h"
#include "framework/controls/HTMLViewer.h"

#include <functional>
#include <string>
#include <vector>

class HTMLViewerTVX : public fw::HTMLViewer {
 public:
  HTMLViewerTVX() = default;
  ~HTMLViewerTVX() override;

  void LoadTemporaryPageTVX(const std::string& html);

  // The page files written so far, in order of loading.
  [[nodiscard]] const std::vector<fw::Ref<fw::FolderItem>>& TemporaryPages() const noexcept {
    return xLoadTempPages;
  }

  // The private folder of the page files: made on first use, mode 0700,
  // in the system's temporary folder; nil when it cannot be made.
  [[nodiscard]] static fw::Ref<fw::FolderItem> PrivateFolder();
  // Tests put another folder in place (empty restores the private one).
  static inline std::function<fw::Ref<fw::FolderItem>()> FolderProvider;

 private:
  std::vector<fw::Ref<fw::FolderItem>> xLoadTempPages;
};
