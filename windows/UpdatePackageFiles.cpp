#include "windows/UpdatePackageFiles.h"

#include "core/FolderItemExtension.h"
#include "framework/Crypto.h"
#include "framework/SafeFiles.h"
#include "framework/StandardFolders.h"
#include "framework/URL.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const int fd = ::open(file.NativePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != length) {
    ::close(fd);
    return false;
  }
  // The signature check is one-shot over the whole message: it reads the
  // file through a read-only map instead of a copy of it.
  const size_t size = static_cast<size_t>(length);
  void* map = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return false;
  const std::string_view bytes(static_cast<const char*>(map), size);
  const bool ok = fw::Crypto::VerifyEd25519(publicKey, bytes, *sig);
  if (ok) digest = fw::Crypto::SHA256(bytes);
  if (map) ::munmap(map, size);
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
  // rmdir takes only an empty folder, so whatever else lies there (another
  // copy's download under way) keeps it.
  ::rmdir(folder->NativePath().c_str());
}

std::vector<fw::Ref<fw::FolderItem>> PartialFolders() {
  // Where a download makes its file: the private temporary folder, or the
  // private folder beside the destination (fw::SafeFiles::PrivateFolderOn).
  std::vector<fw::Ref<fw::FolderItem>> folders;
  if (fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::Temporary()) folders.push_back(temp);
  if (fw::Ref<fw::FolderItem> destination = DestinationFolder()) {
    fw::Ref<fw::FolderItem> own = destination->Child(kPrivateFolderName);
    struct stat st {};
    if (own && ::lstat(own->NativePath().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) == 0)
      folders.push_back(own);
  }
  return folders;
}

int Claim(const fw::FolderItem& file) {
  const int fd = ::open(file.NativePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Release(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int RemoveLeftoversIn(const fw::FolderItem& folder) {
  const int dir = ::open(folder.NativePath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dir < 0) return 0;
  DIR* listing = ::fdopendir(::dup(dir));
  if (!listing) {
    ::close(dir);
    return 0;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing))
    if (IsPartialName(entry->d_name)) names.push_back(entry->d_name);
  ::closedir(listing);
  int removed = 0;
  for (const std::string& name : names) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // A copy of the program that is still running holds its file claimed.
    const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (leftover && ::unlinkat(dir, name.c_str(), 0) == 0) ++removed;
    ::close(fd);
  }
  ::close(dir);
  return removed;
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
