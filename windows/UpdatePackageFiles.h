#pragma once
// Where a downloaded update goes and how it is checked: the destination
// folder, the name it may carry, the length and signature the version feed
// announced, and the move into place under a free name.

#include "framework/FolderItem.h"
#include "framework/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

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

// The file holds exactly `length` bytes whose Ed25519 signature by publicKey
// is the Base64 `signature`. digest receives the SHA-256 of the bytes that
// were verified.
[[nodiscard]] bool Verify(const fw::FolderItem& file, int64_t length, const std::string& signature,
                          const std::string& publicKey, std::string& digest);

// Moves file into folder under the first free name of the search; the
// resulting item, or nil with the reason in error.
[[nodiscard]] fw::Ref<fw::FolderItem> MoveToFreeName(const fw::FolderItem& file, const fw::FolderItem& folder,
                                                     const std::string& name, std::string& error);

}  // namespace UpdatePackageFiles
