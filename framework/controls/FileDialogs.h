#pragma once
// Modal dialogs in which the user picks files and folders. Each ShowModal
// returns when the dialog closes; a cancelled dialog gives nil (and no items).
//
// Tests answer these dialogs without a person: a responder installed with
// SetFileDialogResponder receives each file dialog instead of the screen.

#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace fw {

class FileDialog {
 public:
  enum class Kinds { Open, Save, SelectFolder };
  virtual ~FileDialog() = default;
  [[nodiscard]] virtual Kinds Kind() const noexcept = 0;

  // Empty keeps the dialog's own title.
  std::string Title;
  // A message shown in the dialog, when not empty.
  std::string PromptText;
  // The label of the button that confirms; empty keeps the dialog's own.
  std::string ActionButtonCaption;
  // The folder shown first; ignored when nil or missing.
  Ref<FolderItem> InitialFolder;
  // The name proposed in the name field (save), or selected (open).
  std::string SuggestedFileName;
  // Extensions offered, without the leading "." ("txt", "tar.gz"); empty
  // offers every file.
  std::vector<std::string> Filter;
  bool ShowHiddenFiles = false;
  bool CanCreateFolders = true;

 protected:
  FileDialog() = default;
};

class OpenFileDialog final : public FileDialog {
 public:
  [[nodiscard]] Kinds Kind() const noexcept override { return Kinds::Open; }
  bool AllowMultipleSelections = false;
  // Folders as the choice itself; with AllowFileSelection false only folders.
  bool AllowFolderSelection = false;
  bool AllowFileSelection = true;
  // Links are given as the items they point to.
  bool ResolveAliases = true;

  // The first chosen item, or nil.
  Ref<FolderItem> ShowModal();
  // Every item chosen by the last ShowModal, in the dialog's order.
  [[nodiscard]] const std::vector<Ref<FolderItem>>& Items() const noexcept { return items_; }

 private:
  std::vector<Ref<FolderItem>> items_;
};

class SaveFileDialog final : public FileDialog {
 public:
  [[nodiscard]] Kinds Kind() const noexcept override { return Kinds::Save; }
  // Names with other extensions than Filter's may be typed.
  bool AllowOtherFileTypes = true;
  // The chosen file, which need not exist, or nil.
  Ref<FolderItem> ShowModal();
};

class SelectFolderDialog final : public FileDialog {
 public:
  [[nodiscard]] Kinds Kind() const noexcept override { return Kinds::SelectFolder; }
  Ref<FolderItem> ShowModal();
};

// Answers every file dialog in place of the screen: the chosen items, or
// none for cancel. An empty function restores the real dialogs.
using FileDialogResponder = std::function<std::vector<Ref<FolderItem>>(const FileDialog&)>;
void SetFileDialogResponder(FileDialogResponder responder);

}  // namespace fw
