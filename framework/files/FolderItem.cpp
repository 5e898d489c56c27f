/*
 * Wraps one absolute path and answers questions about the entry there, or changes it, through
 * POSIX calls and std::filesystem. The path is the only state kept here, so sizes, dates, owners
 * and child lists are read from the disk on each call and may differ between two calls. Text from
 * outside goes through the public constructor, which decodes it and brings it to one clean form;
 * paths built from an item's own path skip that step through Make. Queries answer a failure with
 * an empty, zero, false or null value, while operations that change the disk throw IOException
 * with a code mapped from errno. A move or rename also updates the stored path, so the item goes
 * on naming the same entry.
 */
#include "framework/files/FolderItem.h"

#include "framework/base/DateTime.h"
#include "framework/files/DurableFile_p.h"
#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"
#include "framework/files/StandardFolders.h"
#include "framework/base/Text.h"

#include <QMimeDatabase>
#include <QString>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace fw {

namespace {

[[noreturn]] void ThrowIO(int err, const std::string& what, const std::string& path) {
  std::string message = what + " \"" + path + "\": " + std::strerror(err);
  throw IOException(message, FileErrors::FromErrno(err));
}

// An error_code whose value is 0 is reported as EIO, so the exception never carries the text for
// success.
[[noreturn]] void ThrowIO(const std::error_code& ec, const std::string& what,
                          const std::string& path) {
  ThrowIO(ec.value() ? ec.value() : EIO, what, path);
}

// Lexically clean absolute path: no ".", "..", doubled or trailing "/".
std::string NormalizeAbsolute(const std::string& path) {
  // A NUL is refused because the system calls stop at it and would act on a shorter path than the
  // one stored; SaveInfo also relies on it as a separator.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
    throw UnsupportedFormatException("Not an absolute path: " + path);
  // Works on the text alone and never asks the disk, so "/a/link/.." becomes "/a" wherever the
  // link leads. "/a/./b/../c/" first becomes "/a/c/", since normalizing keeps a trailing slash,
  // and the loop then cuts it to "/a/c".
  std::string out = fs::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? std::string("/") : out;
}

// Takes the URL apart in order: scheme, host, then query and fragment, and only then the escapes.
// The result still has to pass NormalizeAbsolute, which catches an escaped NUL.
std::string PathFromURL(const std::string& url) {
  constexpr std::string_view scheme = "file://";
  if (url.size() < scheme.size() ||
      detail::ToQString(url.substr(0, scheme.size())).compare("file://", Qt::CaseInsensitive) != 0)
    throw UnsupportedFormatException("Not a file URL: " + url);
  std::string rest = url.substr(scheme.size());
  // "file:///x" has an empty host; "file://localhost/x" names this machine.
  std::string::size_type slash = rest.find('/');
  if (slash == std::string::npos) throw UnsupportedFormatException("Not a file URL: " + url);
  std::string host = rest.substr(0, slash);
  if (!host.empty() && detail::ToQString(host).compare("localhost", Qt::CaseInsensitive) != 0)
    throw UnsupportedFormatException("File URL of another host: " + url);
  rest = rest.substr(slash);
  // Cut before decoding, so that an escaped "%3F" or "%23" stays in the name as a real "?" or "#".
  std::string::size_type cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      // A missing digit at the end of the text counts as -1, like a character that is no hex
      // digit, so "%4" is refused. "%41" gives 4 * 16 + 1 = 65, the letter A.
      int hi = i + 1 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
      int lo = i + 2 < rest.size() ? HexDigitValue(rest[i + 2]) : -1;
      if (hi < 0 || lo < 0) throw UnsupportedFormatException("Bad escape in file URL: " + url);
      decoded.push_back(static_cast<char>(hi * 16 + lo));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else {
      decoded.push_back(rest[i]);
    }
  }
  return decoded;
}

std::string PathFromShell(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out.push_back(text[++i]);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Follows symbolic links, so it describes the target and fails for a dangling link. Code that must
// see the link itself calls lstat instead.
bool StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// Seconds since 1970 with the fraction kept; 5 s and 500000000 ns give 5.5. A double holds
// present-day times to well under a microsecond, but not to the nanosecond.
Ref<DateTime> DateFromTimespec(const timespec& ts) {
  double seconds = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  return New<DateTime>(seconds);
}

}  // namespace

FolderItem::FolderItem(const std::string& path, PathModes mode, bool followAlias) {
  std::string raw;
  switch (mode) {
    case PathModes::Native:
      raw = path;
      break;
    case PathModes::Shell:
      raw = PathFromShell(path);
      break;
    case PathModes::URL:
      raw = PathFromURL(path);
      break;
  }
  path_ = NormalizeAbsolute(raw);
  if (followAlias) {
    // Only a link at the end of the path triggers this; canonical then resolves the links in its
    // parent folders as well. When the target cannot be resolved, as with a dangling link, the
    // item keeps the link's own path.
    std::error_code ec;
    if (fs::is_symlink(path_, ec)) {
      fs::path target = fs::canonical(path_, ec);
      if (!ec) path_ = target.string();
    }
  }
}

// Wraps a path without checking it, so callers must pass one that is already absolute and clean.
Ref<FolderItem> FolderItem::Make(std::string normalizedPath) {
  return Ref<FolderItem>(std::shared_ptr<FolderItem>(new FolderItem(Normalized{}, std::move(normalizedPath))));
}

Ref<FolderItem> FolderItem::Child(const std::string& name) const {
  // The name must be a single entry of this folder; anything that could lead elsewhere or cut the
  // path short gives null. The entry itself need not exist, which lets callers name a file they
  // are about to create.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return nullptr;
  std::string p = path_ == "/" ? "/" + name : path_ + "/" + name;
  Ref<FolderItem> item = Make(p);
  std::error_code ec;
  // A child that is a link is replaced by its target, unlike the items from Children, which keep
  // the link's path. A dangling link stays as it is.
  if (fs::is_symlink(p, ec)) {
    fs::path target = fs::canonical(p, ec);
    if (!ec) item = Make(target.string());
  }
  return item;
}

Ref<FolderItem> FolderItem::Parent() const {
  if (path_ == "/") return nullptr;
  std::string p = fs::path(path_).parent_path().string();
  return Make(p.empty() ? "/" : p);
}

std::string FolderItem::Name() const {
  if (path_ == "/") return "/";
  return fs::path(path_).filename().string();
}

std::string FolderItem::DisplayName() const { return Name(); }

std::string FolderItem::NativePath() const { return path_; }

std::string FolderItem::ShellPath() const {
  // Each of these characters gets a backslash in front, the backslash included, so PathFromShell
  // can restore the exact path.
  static constexpr std::string_view special = " \t\n!\"#$&'()*,;<=>?[\\]^`{|}~";
  std::string out;
  for (char c : path_) {
    if (special.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string FileURI(std::string_view absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Room for the worst case, in which every byte turns into three characters.
  uri.reserve(uri.size() + absolutePath.size() * 3);
  for (const char c : absolutePath) {
    // Without the unsigned type, a byte above 0x7F could be negative and the shift below would
    // index outside the digit table. The UTF-8 bytes C3 A9 come out as "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

std::string FolderItem::URLPath() const {
  std::string out = FileURI(path_);
  // A folder's URL ends in "/"; the root already does. NormalizeAbsolute drops it again when the
  // URL is read back.
  if (path_ != "/" && IsFolder()) out.push_back('/');
  return out;
}

std::string FolderItem::Kind() const {
  // Asked first so that a link to a folder is also a "Folder"; the MIME database describes
  // everything else.
  if (IsFolder()) return "Folder";
  QMimeDatabase db;
  return detail::ToStdString(db.mimeTypeForFile(detail::ToQString(path_)).comment());
}

bool FolderItem::Exists() const {
  struct stat st {};
  // A dangling link still exists as an entry that can be removed or replaced.
  return ::lstat(path_.c_str(), &st) == 0;
}

bool FolderItem::IsFolder() const {
  struct stat st {};
  return StatPath(path_, st) && S_ISDIR(st.st_mode);
}

bool FolderItem::IsReadable() const { return ::access(path_.c_str(), R_OK) == 0; }

bool FolderItem::IsWriteable() const { return ::access(path_.c_str(), W_OK) == 0; }

bool FolderItem::IsAlias() const {
  struct stat st {};
  return ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Hidden means a leading dot in the name. The search is pinned to position 0, so "a.txt" is
// visible.
bool FolderItem::Visible() const { return Name().rfind('.', 0) != 0; }

int64_t FolderItem::Length() const {
  struct stat st {};
  // Folders report 0 rather than the size of their entry table, and so does an entry that cannot
  // be read; a link gives its target's size.
  if (!StatPath(path_, st) || S_ISDIR(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

Ref<DateTime> FolderItem::CreationDateTime() const {
  struct statx sx {};
  if (::statx(AT_FDCWD, path_.c_str(), 0, STATX_BTIME, &sx) != 0) return nullptr;
  // The call can succeed on a file system that records no creation time; the mask tells whether
  // the field was really filled in.
  if (!(sx.stx_mask & STATX_BTIME)) return nullptr;
  timespec ts{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
  return DateFromTimespec(ts);
}

Ref<DateTime> FolderItem::ModificationDateTime() const {
  struct stat st {};
  if (!StatPath(path_, st)) return nullptr;
  return DateFromTimespec(st.st_mtim);
}

int32_t FolderItem::Permissions() const {
  struct stat st {};
  if (!StatPath(path_, st)) return 0;
  // Keeps the nine access bits plus set-user-ID, set-group-ID and sticky, and drops the file type
  // bits. A 0 can mean either no permissions or an entry that could not be read.
  return static_cast<int32_t>(st.st_mode & 07777);
}

void FolderItem::SetPermissions(int32_t mode) {
  if (::chmod(path_.c_str(), static_cast<mode_t>(mode & 07777)) != 0)
    ThrowIO(errno, "Cannot change permissions of", path_);
}

std::string FolderItem::Owner() const {
  struct stat st {};
  if (!StatPath(path_, st)) return {};
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* result = nullptr;
  // The name points into buf, so it is copied into the returned string before buf goes away. A
  // user ID without an account gives the number as text.
  if (::getpwuid_r(st.st_uid, &pw, buf.data(), buf.size(), &result) == 0 && result)
    return result->pw_name;
  return std::to_string(st.st_uid);
}

void FolderItem::SetOwner(const std::string& user) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* result = nullptr;
  if (::getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &result) != 0 || !result)
    throw IOException("Unknown user \"" + user + "\"", FileErrors::InvalidName);
  // A group of -1 tells chown to leave the group alone; SetGroup does the same with the user.
  if (::chown(path_.c_str(), result->pw_uid, static_cast<gid_t>(-1)) != 0)
    ThrowIO(errno, "Cannot change the owner of", path_);
}

std::string FolderItem::Group() const {
  struct stat st {};
  if (!StatPath(path_, st)) return {};
  std::vector<char> buf(16384);
  group gr{};
  group* result = nullptr;
  if (::getgrgid_r(st.st_gid, &gr, buf.data(), buf.size(), &result) == 0 && result)
    return result->gr_name;
  return std::to_string(st.st_gid);
}

void FolderItem::SetGroup(const std::string& groupName) {
  std::vector<char> buf(16384);
  group gr{};
  group* result = nullptr;
  if (::getgrnam_r(groupName.c_str(), &gr, buf.data(), buf.size(), &result) != 0 || !result)
    throw IOException("Unknown group \"" + groupName + "\"", FileErrors::InvalidName);
  if (::chown(path_.c_str(), static_cast<uid_t>(-1), result->gr_gid) != 0)
    ThrowIO(errno, "Cannot change the group of", path_);
}

std::vector<Ref<FolderItem>> FolderItem::Children() const {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, and an error midway ends the list with the
  // names read so far.
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // The system returns entries in no fixed order; sorting by byte value makes the indexes of
  // ChildAt repeatable while the folder stays unchanged.
  std::sort(names.begin(), names.end());
  std::vector<Ref<FolderItem>> items;
  items.reserve(names.size());
  for (const std::string& n : names) items.push_back(Make(path_ == "/" ? "/" + n : path_ + "/" + n));
  return items;
}

int64_t FolderItem::Count() const { return static_cast<int64_t>(Children().size()); }

// Reads and sorts the whole folder on each call, so an index found earlier may name another entry
// once the folder changes.
Ref<FolderItem> FolderItem::ChildAt(int64_t index) const {
  std::vector<Ref<FolderItem>> items = Children();
  if (index < 0 || index >= static_cast<int64_t>(items.size())) throw OutOfBoundsException();
  return items[static_cast<std::size_t>(index)];
}

void FolderItem::CreateFolder() {
  // The process's umask takes its bits away from 0777. Only the last folder of the path is made; a
  // missing parent gets an error code of its own.
  if (::mkdir(path_.c_str(), 0777) != 0) {
    int err = errno;
    if (err == ENOENT) throw IOException("Cannot create \"" + path_ + "\": its folder does not exist",
                                         FileErrors::DestDoesNotExistError);
    ThrowIO(err, "Cannot create the folder", path_);
  }
}

void FolderItem::Remove() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) ThrowIO(errno, "Cannot remove", path_);
  // Chosen from lstat, so a link to a folder is unlinked and its target is left alone. rmdir
  // accepts only an empty folder; nothing is removed recursively here.
  int rc = S_ISDIR(st.st_mode) ? ::rmdir(path_.c_str()) : ::unlink(path_.c_str());
  if (rc != 0) {
    int err = errno;
    // A folder that still holds items is in use, not missing.
    if (err == ENOTEMPTY || err == EEXIST) err = EBUSY;
    ThrowIO(err, "Cannot remove", path_);
  }
}

namespace {

// A destination that is an existing folder means "into it under the same name": "/a/x.txt" to "/b"
// gives "/b/x.txt". Anything else is taken as the full new path.
std::string TargetOf(const std::string& source, const FolderItem& destination) {
  if (destination.IsFolder()) {
    std::string name = fs::path(source).filename().string();
    std::string d = destination.NativePath();
    return d == "/" ? "/" + name : d + "/" + name;
  }
  return destination.NativePath();
}

// Copies and moves never overwrite: the parent must be a folder and the target must be free. lstat
// makes a dangling link count as taken too.
void CheckTarget(const std::string& target) {
  std::string parent = fs::path(target).parent_path().string();
  struct stat st {};
  if (!StatPath(parent.empty() ? "/" : parent, st) || !S_ISDIR(st.st_mode))
    throw IOException("The destination folder of \"" + target + "\" does not exist",
                      FileErrors::DestDoesNotExistError);
  if (::lstat(target.c_str(), &st) == 0) ThrowIO(EEXIST, "Cannot replace", target);
}

}  // namespace

void FolderItem::CopyTo(const FolderItem& destination) const {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) ThrowIO(errno, "Cannot copy", path_);
  std::string target = TargetOf(path_, destination);
  CheckTarget(target);
  std::error_code ec;
  // The type comes from lstat, so a link is copied as a link and not as the file it leads to;
  // links inside a copied folder are kept in the same way.
  if (S_ISDIR(st.st_mode)) {
    fs::copy(path_, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  } else if (S_ISLNK(st.st_mode)) {
    fs::copy_symlink(path_, target, ec);
  } else {
    fs::copy_file(path_, target, fs::copy_options::none, ec);
  }
  if (ec) ThrowIO(ec, "Cannot copy \"" + path_ + "\" to", target);
}

void FolderItem::MoveTo(const FolderItem& destination) {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) ThrowIO(errno, "Cannot move", path_);
  std::string target = TargetOf(path_, destination);
  CheckTarget(target);
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    int err = errno;
    // rename cannot cross file systems. Only that case falls back to copying and then deleting;
    // any other error is final.
    if (err != EXDEV) ThrowIO(err, "Cannot move \"" + path_ + "\" to", target);
    // The target is known not to exist, so CopyTo uses it as the full path and does not append the
    // name again. If the copy throws, the source has not been touched.
    CopyTo(*Make(target));
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) ThrowIO(ec, "Moved, but cannot remove", path_);
  }
  path_ = target;
}

// Unlike MoveTo, this replaces an existing target in a single step, and takes the destination's
// path literally even when it is a folder.
void FolderItem::RenameOver(const FolderItem& destination) {
  std::string target = destination.NativePath();
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    int err = errno;
    // rename reports ENOENT for a missing source and for a missing destination folder alike; if
    // the source is still there, the destination is to blame.
    if (err == ENOENT && ::access(path_.c_str(), F_OK) == 0)
      throw IOException("The destination folder of \"" + target + "\" does not exist",
                        FileErrors::DestDoesNotExistError);
    ThrowIO(err, "Cannot replace \"" + target + "\" by", path_);
  }
  path_ = target;
  // The rename itself lives in the folder's entry list; flush that too.
  detail::SyncFolder(fs::path(target).parent_path().string());
}

namespace {
constexpr std::string_view kSaveInfoMagic = "FWSI\x01";
}

// Layout: the marker, the absolute path, a NUL, then the relative path, which may be empty. For
// "/home/a/docs/x.txt" relative to "/home/a" the last part is "docs/x.txt". If the reference item
// is not a folder, its parent folder serves as the base.
std::string FolderItem::SaveInfo(const FolderItem* relativeTo, SaveInfoModes mode) const {
  std::string data(kSaveInfoMagic);
  data += path_;
  data.push_back('\0');
  if (mode == SaveInfoModes::Relative && relativeTo) {
    std::string base = relativeTo->IsFolder() ? relativeTo->NativePath()
                                               : fs::path(relativeTo->NativePath()).parent_path().string();
    data += fs::path(path_).lexically_relative(base.empty() ? "/" : base).string();
  }
  return data;
}

// Tries the relative path first, so a folder that moved as a whole still finds its files:
// "docs/x.txt" with the base now at "/mnt/b" gives "/mnt/b/docs/x.txt". That result counts only if
// it exists; otherwise the absolute path is used without such a test. Malformed data gives null.
Ref<FolderItem> FolderItem::FromSaveInfo(const std::string& data, const FolderItem* relativeTo) {
  if (data.compare(0, kSaveInfoMagic.size(), kSaveInfoMagic) != 0) return nullptr;
  std::string body = data.substr(kSaveInfoMagic.size());
  std::string::size_type nul = body.find('\0');
  if (nul == std::string::npos) return nullptr;
  std::string absolute = body.substr(0, nul);
  std::string relative = body.substr(nul + 1);
  if (relative.find('\0') != std::string::npos) return nullptr;
  if (!relative.empty() && relativeTo) {
    std::string base = relativeTo->IsFolder() ? relativeTo->NativePath()
                                               : fs::path(relativeTo->NativePath()).parent_path().string();
    try {
      Ref<FolderItem> candidate = New<FolderItem>((fs::path(base) / relative).string());
      if (candidate->Exists()) return candidate;
    } catch (const UnsupportedFormatException&) {
    }
  }
  try {
    return New<FolderItem>(absolute);
  } catch (const UnsupportedFormatException&) {
    return nullptr;
  }
}

namespace {

// A unique name in the user's temporary folder, as the buffer mkstemp and
// mkdtemp fill in; empty without a temporary folder.
std::vector<char> TemporaryName() {
  Ref<FolderItem> folder = SpecialFolder::Temporary();
  if (!folder) return {};
  // mkstemp and mkdtemp overwrite the six X characters in place, which is why the name goes into a
  // writable buffer with its own closing NUL.
  std::string pattern = folder->NativePath() + "/tmp-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return buf;
}

}  // namespace

Ref<FolderItem> FolderItem::TemporaryFile() {
  std::vector<char> buf = TemporaryName();
  if (buf.empty()) return nullptr;
  // Creates the file as well as choosing its name, so no other process can take the name in
  // between. The empty file stays on disk after the descriptor is closed, and nothing here deletes
  // it later.
  int fd = ::mkstemp(buf.data());
  if (fd < 0) return nullptr;
  ::close(fd);
  return Make(std::string(buf.data()));
}

Ref<FolderItem> FolderItem::TemporaryFolder() {
  std::vector<char> buf = TemporaryName();
  if (buf.empty() || !::mkdtemp(buf.data())) return nullptr;
  return Make(std::string(buf.data()));
}

}  // namespace fw
