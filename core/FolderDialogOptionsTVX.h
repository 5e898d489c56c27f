#pragma once
// The settings of one open or save dialog, as FolderItemExtension's dialog
// functions take them. A plain record: make it, change what differs from the
// defaults, hand it over.

#include "framework/files/FileType.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include <string>
#include <vector>

class FolderDialogOptionsTVX {
 public:
  bool AllowMultipleSelection = false;
  bool AllowFolderSelection = true;
  bool AllowFileSelection = true;
  // Folders that other systems present as one document; every folder is a
  // folder here, so this changes nothing on this platform.
  bool AllowOpeningPackages = false;
  bool ShowInvisibleFiles = false;
  fw::Ref<fw::FolderItem> StartDirectory;
  std::string Title = "Open";
  std::string Prompt;
  std::vector<fw::FileType> FilterExtensions;
  bool ResolveAliases = true;
  std::string SaveFileName;
};
