/*
 * Runs the open, save and folder dialogs and turns the chosen paths into FolderItem objects. Each
 * ShowModal picks a file mode and flags and passes itself to Run, which either hands the request
 * to the installed responder or builds a QFileDialog from the request's fields. The responder is a
 * single value shared by all three dialogs and read anew on each Run, so it must be set before
 * ShowModal is called.
 */
#include "framework/controls/FileDialogs.h"

#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QStringList>

namespace fw {

namespace {

// Built at first use, so it can be set even during another file's static initialization.
FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

// Runs the toolkit's dialog for the settings and returns the chosen paths.
std::vector<Ref<FolderItem>> Run(const FileDialog& request, QFileDialog::FileMode mode,
                                 bool resolveAliases, bool allowOtherTypes) {
  // Answered before a widget is created, so a responder works without a screen.
  if (const FileDialogResponder& answer = Responder()) return answer(request);

  // The toolkit's own dialog rather than a desktop portal: it behaves the same
  // on every desktop and can be driven in tests.
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(request.Kind() == FileDialog::Kinds::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
  if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!resolveAliases) dialog.setOption(QFileDialog::DontResolveSymlinks, true);
  // Read-only turns off renaming and deleting in the dialog as well as making folders.
  if (!request.CanCreateFolders) dialog.setOption(QFileDialog::ReadOnly, true);
  if (!request.Title.empty()) dialog.setWindowTitle(detail::ToQString(request.Title));
  if (!request.ActionButtonCaption.empty())
    dialog.setLabelText(QFileDialog::Accept, detail::ToQString(request.ActionButtonCaption));
  if (request.ShowHiddenFiles) dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (request.InitialFolder && request.InitialFolder->IsFolder())
    dialog.setDirectory(detail::ToQString(request.InitialFolder->NativePath()));

  // With "txt" and "tar.gz" the filter reads "Files (*.txt *.tar.gz)". It comes first in the list
  // and so is the one in force at the start.
  if (!request.Filter.empty() && mode != QFileDialog::Directory) {
    QStringList patterns;
    for (const std::string& ext : request.Filter) patterns << "*." + detail::ToQString(ext);
    QStringList filters{QObject::tr("Files (%1)").arg(patterns.join(' '))};
    if (allowOtherTypes) filters << QObject::tr("All files (*)");
    dialog.setNameFilters(filters);
  }
  // Must follow setDirectory: a bare name is looked up in the dialog's current folder.
  if (!request.SuggestedFileName.empty()) dialog.selectFile(detail::ToQString(request.SuggestedFileName));

  if (!request.PromptText.empty()) {
    // The prompt goes in a new row below the existing ones, across all columns. If the layout is
    // not a grid, the dialog appears without it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      auto* label = new QLabel(detail::ToQString(request.PromptText), &dialog);
      label->setObjectName("PromptText");
      label->setWordWrap(true);
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }

  std::vector<Ref<FolderItem>> items;
  if (dialog.exec() != QDialog::Accepted) return items;
  for (const QString& path : dialog.selectedFiles()) {
    // A path that FolderItem rejects as unsupported is left out and the rest are kept, so an
    // accepted dialog can still give an empty list.
    try {
      items.push_back(New<FolderItem>(detail::ToStdString(path), FolderItem::PathModes::Native,
                                      resolveAliases));
    } catch (const UnsupportedFormatException&) {
    }
  }
  return items;
}

}  // namespace

Ref<FolderItem> OpenFileDialog::ShowModal() {
  QFileDialog::FileMode mode = QFileDialog::ExistingFile;
  // Folder mode wins over multiple selection.
  if (AllowFolderSelection && !AllowFileSelection) {
    mode = QFileDialog::Directory;
  } else if (AllowMultipleSelections) {
    mode = QFileDialog::ExistingFiles;
  }
  items_ = Run(*this, mode, ResolveAliases, true);
  // A responder may return several items even when only one is allowed; the first is kept.
  if (!AllowMultipleSelections && items_.size() > 1) items_.resize(1);
  return items_.empty() ? nullptr : items_.front();
}

Ref<FolderItem> SaveFileDialog::ShowModal() {
  std::vector<Ref<FolderItem>> items = Run(*this, QFileDialog::AnyFile, true, AllowOtherFileTypes);
  return items.empty() ? nullptr : items.front();
}

Ref<FolderItem> SelectFolderDialog::ShowModal() {
  std::vector<Ref<FolderItem>> items = Run(*this, QFileDialog::Directory, true, true);
  return items.empty() ? nullptr : items.front();
}

// An empty function tests false in Run, which then shows the real dialog.
void SetFileDialogResponder(FileDialogResponder responder) { Responder() = std::move(responder); }

}  // namespace fw
