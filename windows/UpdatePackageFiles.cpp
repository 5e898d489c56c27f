#include "windows/UpdatePackageFiles.h"

#include "core/FolderItemExtension.h"
#include "framework/net/Crypto.h"
#include "framework/base/Exceptions.h"
#include "framework/files/SafeFiles.h"
#include "framework/files/StandardFolders.h"
#include "framework/net/URL.h"

#include <algorithm>

namespace UpdatePackageFiles {

fw::Ref<fw::FolderItem> DestinationFolder() {
  if (DestinationProvider) return DestinationProvider();
  // The download location falls back to the home folder itself when the
  // user's folder list names none: that is never a place for it.
  const auto home = fw::SpecialFolder::UserHome();
  for (auto folder : {fw::SpecialFolder::Downloads(), fw::SpecialFolder::Desktop(), fw::SpecialFolder::Documents()}) {
    if (folder && folder->IsFolder() && !(home && folder->NativePath() == home->NativePath())) return folder;
  }
  return nullptr;
}

std::string SafeFileName(const std::string& url) {
  std::string name;
  for (const char c : fw::URL::LastPathSegment(url)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    name.push_back(ok ? c : '_');
  }
  name.erase(0, name.find_first_not_of('.'));
  if (name.size() > 100) name.resize(100);
  return name.empty() ? "VeltaneUpdate" : name;
}

std::string NumberedName(const std::string& name, int64_t counter) {
  if (counter <= 1) return name;
  return FolderItemExtension::FileNameWithoutExtension(name) + std::to_string(counter) +
         FolderItemExtension::FileExtension(name);
}

bool Verify(const fw::FolderItem& file, int64_t length, const std::string& signature, const std::string& publicKey,
            std::string& digest) {
  // The announced length is the feed's word: nothing is opened, mapped or
  // held in memory before it is seen to be sane and the file to have it.
  if (length < 0 || length > kMaxPackageBytes || publicKey.empty()) return false;
  const auto sig = fw::Crypto::DecodeBase64(signature);
  if (!sig) return false;
  // The signature check is one-shot over the whole message: it reads the
  // file through a read-only map instead of a copy of it.
  const fw::SafeFiles::ReadOnlyMap map = fw::SafeFiles::ReadOnlyMap::Open(file, static_cast<size_t>(length));
  if (!map.Mapped()) return false;
  const bool ok = fw::Crypto::VerifyEd25519(publicKey, map.Bytes(), *sig);
  if (ok) digest = fw::Crypto::SHA256(map.Bytes());
  return ok;
}

bool IsPartialName(const std::string& name) {
  const std::string prefix = kPartialPrefix;
  if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

void RemovePrivateFolderIfEmpty(const fw::Ref<fw::FolderItem>& folder) {
  if (!folder || folder->Name() != kPrivateFolderName) return;
  // A link in the folder's place is not the folder, and is left.
  if (folder->IsAlias() || !folder->IsFolder()) return;
  // Only an empty folder is removed, so whatever else lies there (another
  // copy's download under way) keeps it.
  try {
    folder->Remove();
  } catch (const fw::IOException&) {
  }
}

std::vector<fw::Ref<fw::FolderItem>> PartialFolders() {
  // Where a download makes its file: the private temporary folder, or the
  // private folder beside the destination (fw::SafeFiles::PrivateFolderOn).
  std::vector<fw::Ref<fw::FolderItem>> folders;
  if (fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::Temporary()) folders.push_back(temp);
  if (fw::Ref<fw::FolderItem> destination = DestinationFolder()) {
    fw::Ref<fw::FolderItem> own = destination->Child(kPrivateFolderName);
    if (own && fw::SafeFiles::IsPrivateFolder(own->NativePath())) folders.push_back(own);
  }
  return folders;
}

fw::SafeFiles::FileLock Claim(const fw::FolderItem& file) {
  return fw::SafeFiles::FileLock::Take(file, fw::SafeFiles::FileLock::Kind::Shared);
}

int RemoveLeftoversIn(const fw::FolderItem& folder) {
  // A copy of the program that is still running holds its file claimed.
  return fw::SafeFiles::RemoveUnclaimedFiles(folder, IsPartialName);
}

int RemoveLeftovers() {
  int removed = 0;
  for (const auto& folder : PartialFolders()) removed += RemoveLeftoversIn(*folder);
  return removed;
}

fw::Ref<fw::FolderItem> MoveToFreeName(const fw::FolderItem& file, const fw::FolderItem& folder,
                                       const std::string& name, std::string& error) {
  for (int64_t counter = 1; counter <= kMaxNameTries; ++counter) {
    fw::Ref<fw::FolderItem> candidate = folder.Child(NumberedName(name, counter));
    if (!candidate) break;
    switch (fw::SafeFiles::MoveNoReplace(file, *candidate, error)) {
      case fw::SafeFiles::MoveResult::Moved: return candidate;
      case fw::SafeFiles::MoveResult::Exists: continue;
      case fw::SafeFiles::MoveResult::Failed: return nullptr;
    }
  }
  error = "No free name was found for " + name + " in " + folder.NativePath() + ".";
  return nullptr;
}

}  // namespace UpdatePackageFiles
