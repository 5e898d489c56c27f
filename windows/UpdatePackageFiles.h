#pragma once
// Where a downloaded update goes and how it is checked: the destination
// folder, the name it may carry, the length and signature the version feed
// announced, and the move into place under a free name.

#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"
#include "framework/files/SafeFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace UpdatePackageFiles {

// The user's download folder (XDG), else the Desktop, else Documents: the
// first that exists. Never the home or a cache folder; nil when none exists.
[[nodiscard]] fw::Ref<fw::FolderItem> DestinationFolder();
// Tests put another folder in place (empty restores).
inline std::function<fw::Ref<fw::FolderItem>()> DestinationProvider;

// The name a package fetched from url may carry: the path's last segment
// without query or fragment, every character but letters, digits and
// ". - _" made "_", no leading dot, at most 100 characters;
// "VeltaneUpdate" when nothing is left.
[[nodiscard]] std::string SafeFileName(const std::string& url);

// The candidate names of the free-name search: the name itself, then the
// number 2, 3, ... before its extension.
[[nodiscard]] std::string NumberedName(const std::string& name, int64_t counter);
inline constexpr int64_t kMaxNameTries = 1000;

// The longest package the program takes: a feed that announces more is
// refused before anything is fetched, mapped or allocated.
inline constexpr int64_t kMaxPackageBytes = int64_t{2} * 1024 * 1024 * 1024;

// The file holds exactly `length` bytes whose Ed25519 signature by publicKey
// is the Base64 `signature`. digest receives the SHA-256 of the bytes that
// were verified. The file is read through a read-only memory map, never
// copied whole into memory; a length above kMaxPackageBytes is refused.
[[nodiscard]] bool Verify(const fw::FolderItem& file, int64_t length, const std::string& signature,
                          const std::string& publicKey, std::string& digest);

// The download's private folder beside the destination, when the private
// temporary folder lies on another file system.
inline constexpr char kPrivateFolderName[] = ".veltane-download";
// The names the download's own files carry in their private folder.
inline constexpr char kPartialPrefix[] = "VeltaneUpdate-";
// A name made by the download for its file (kPartialPrefix and 16 lower-case
// letters or digits), nothing else.
[[nodiscard]] bool IsPartialName(const std::string& name);
// Removes the private folder beside a destination when nothing is left in
// it (the private temporary folder and any other folder stay).
void RemovePrivateFolderIfEmpty(const fw::Ref<fw::FolderItem>& folder);
// The private folders a download may put its file in (those that exist).
[[nodiscard]] std::vector<fw::Ref<fw::FolderItem>> PartialFolders();

// Marks a download file as this run's own while the run holds it (an
// advisory lock on an open descriptor), so that another copy of the program
// starting meanwhile leaves it alone. Not held when it could not be taken;
// the claim ends when the lock goes or is released.
[[nodiscard]] fw::SafeFiles::FileLock Claim(const fw::FolderItem& file);

// Removes the partial downloads an earlier run left behind: in each of the
// private folders only regular files of this user's with a partial name
// that no running copy claims. Nothing else is touched (links, folders and
// other names stay); returns how many were removed.
int RemoveLeftovers();
int RemoveLeftoversIn(const fw::FolderItem& folder);

// Moves file into folder under the first free name of the search; the
// resulting item, or nil with the reason in error.
[[nodiscard]] fw::Ref<fw::FolderItem> MoveToFreeName(const fw::FolderItem& file, const fw::FolderItem& folder,
                                                     const std::string& name, std::string& error);

}  // namespace UpdatePackageFiles
