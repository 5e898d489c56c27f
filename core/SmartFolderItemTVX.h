#pragma once
// A lasting reference to one file or folder: written out as a short XML text,
// read back in a later run, and then finding the item again through whichever
// of its locators still works (save-info relative to the executable, URL
// path, shell path, native path), in that order. The last known name stays
// for display when nothing can be found. A Variant can hold one, so typed
// dictionaries keep file references among their values.

#include "framework/files/FolderItem.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

class SmartFolderItemTVX : public fw::Object {
 public:
  // nil for an empty text. The stored form of GetXML, or a legacy text that
  // is itself one locator (a path of any notation, or old save-info).
  [[nodiscard]] static fw::Ref<SmartFolderItemTVX> Create(std::string_view text);
  // nil for a nil file.
  [[nodiscard]] static fw::Ref<SmartFolderItemTVX> Create(const fw::Ref<fw::FolderItem>& file);

  SmartFolderItemTVX() = default;
  ~SmartFolderItemTVX() override;
  SmartFolderItemTVX(const SmartFolderItemTVX&) = delete;
  SmartFolderItemTVX& operator=(const SmartFolderItemTVX&) = delete;

  // The stored form, after refreshing the locators from the item found.
  [[nodiscard]] virtual std::string GetXML();
  // The item, or nil. Answers from the last item found while it exists.
  [[nodiscard]] virtual fw::Ref<fw::FolderItem> GetFile();
  // Records an item's locators. A known item is never replaced by a missing one.
  virtual void UpdateFromFile(const fw::Ref<fw::FolderItem>& file);
  // The item's name, else the last recorded name, else "unknown".
  [[nodiscard]] virtual std::string GetFileDisplayName();
  [[nodiscard]] virtual fw::Ref<fw::Picture> GetFileIcon(int64_t size,
                                                        const fw::Ref<fw::Picture>& defaultIcon);
  [[nodiscard]] virtual fw::Ref<SmartFolderItemTVX> DuplicateMe() const;
  [[nodiscard]] virtual bool GetFileExists();
  // The item's kind for people, or "unknown".
  [[nodiscard]] virtual std::string GetFileKind();

  std::string LocateRelativeData;
  std::string LocateURLPath;
  std::string LocateShellPath;
  std::string BackupFileName;
  // Kept and written back as it was read; this platform makes no bookmarks.
  std::string LocateMacBookmarkData;
  std::string LocatePath;

 private:
  void StartAccessing();
  void StopAccessing();

  fw::Ref<fw::FolderItem> LastFile;
  bool AccessingBookmark = false;
};
