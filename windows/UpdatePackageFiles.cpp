#include "windows/UpdatePackageFiles.h"

#include "core/FolderItemExtension.h"
#include "framework/Crypto.h"
#include "framework/SafeFiles.h"
#include "framework/StandardFolders.h"
#include "framework/URL.h"

#include <fcntl.h>
#include <unistd.h>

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
  // The announced length is the feed's word: nothing is read, or held in
  // memory, before the file is seen to have it.
  if (length < 0 || publicKey.empty() || file.Length() != length) return false;
  const auto sig = fw::Crypto::DecodeBase64(signature);
  if (!sig) return false;
  const int fd = ::open(file.NativePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  std::string bytes;
  bytes.resize(static_cast<size_t>(length) + 1);
  size_t got = 0;
  // One byte more than announced is read to see that nothing follows.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != static_cast<size_t>(length)) return false;
  bytes.resize(got);
  if (!fw::Crypto::VerifyEd25519(publicKey, bytes, *sig)) return false;
  digest = fw::Crypto::SHA256(bytes);
  return true;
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
