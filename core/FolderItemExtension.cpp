/*
 * Derives file names and paths, finds the program's folders, replaces files by way of temporary
 * copies, reads and writes text with encoding marks, and runs the open and save dialogs. Saving
 * text writes mark and bytes to a temporary file, which ApplyTempFile copies beside the
 * destination and renames over it. Reading goes from the mark to an encoding, then through
 * optional line-end and UTF-8 conversion. The one changeable state held here is the application
 * folder override, which steers the lookup of resources, support files and frameworks and the
 * shortening of paths in messages.
 */
#include "core/FolderItemExtension.h"

#include "core/GlobalMethods.h"
#include "core/UniversalExtension.h"
#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/FileDialogs.h"
#include "framework/files/FileErrors.h"
#include "framework/system/FileManager.h"
#include "framework/controls/MessageBox.h"
#include "framework/files/StandardFolders.h"
#include "framework/base/System.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace FolderItemExtension {

namespace {

std::string EOL() { return std::string(fw::EndOfLine()); }

// A failure goes to the user or to the system log, as the caller asks.
void Report(const std::string& text, bool show) {
  if (show) {
    fw::MsgBox(text);
  } else {
    fw::System::DebugLog(text);
  }
}

// The static is built on first use, so the override can be set even while other files' globals are
// being initialized. A nil value means that there is no override.
fw::Ref<fw::FolderItem>& ApplicationFolderOverride() {
  static fw::Ref<fw::FolderItem> folder;
  return folder;
}

// Nil counts as not existing, so the result of a lookup can be tested in one step.
bool Exists(const fw::Ref<fw::FolderItem>& item) { return item && item->Exists(); }

// A part must be exactly one name. "a/b" and ".." are refused, while "..a" is an ordinary name and
// passes. A NUL is refused because C path functions would end the path there.
bool IsSafePart(const std::string& part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos &&
         part.find('\0') == std::string::npos;
}

// The code unit width and byte order of an encoding whose line ends are
// wider than one byte; width 1 for every other encoding.
struct CodeUnits {
  std::size_t width = 1;
  bool littleEndian = true;
};

CodeUnits UnitsOf(const std::optional<fw::TextEncoding>& encoding, std::string_view bytes) {
  if (!encoding) return {};
  using Id = fw::TextEncoding::Id;
  switch (encoding->ID()) {
    case Id::UTF16:
      // No fixed order: a mark says which, else little-endian.
      return {2, !(bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                   static_cast<unsigned char>(bytes[1]) == 0xFF)};
    case Id::UTF16LE:
      return {2, true};
    case Id::UTF16BE:
      return {2, false};
    case Id::UTF32LE:
      return {4, true};
    case Id::UTF32BE:
      return {4, false};
    default:
      // Width 1 suits UTF-8 as well as single-byte encodings: the bytes of CR and LF never occur
      // inside a longer UTF-8 sequence.
      return {};
  }
}

// CR LF and a lone CR become LF, one code unit at a time, so that every
// other byte stays as it was, even those of damaged wide text (a lone
// surrogate, a last odd byte) that no decoder would give back unchanged.
std::string NormalizeLineEndings(std::string_view text, CodeUnits units) {
  const std::size_t w = units.width;
  // Puts the most significant byte first whatever the stored order: with width 2 and
  // little-endian, the bytes 0D 00 are taken as 00, then 0D, and compare equal to '\r'. The caller
  // must make sure that a whole unit is left at this position.
  auto unitAt = [&](std::size_t at) {
    uint32_t value = 0;
    for (std::size_t k = 0; k < w; ++k)
      value = (value << 8) | static_cast<unsigned char>(text[at + (units.littleEndian ? w - 1 - k : k)]);
    return value;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // The bound keeps unitAt inside the text; a last piece shorter than one unit ends the loop and
  // is left to the append below it.
  while (i + w <= text.size()) {
    uint32_t unit = unitAt(i);
    if (unit == '\r') {
      std::string lf(w, '\0');
      // The LF goes into the low-order byte and the others stay zero: 0A 00 for little-endian
      // UTF-16, 00 0A for big-endian.
      lf[units.littleEndian ? 0 : w - 1] = '\n';
      out += lf;
      i += w;
      // The LF of a CR LF pair is skipped, as its line end is already written. CR CR LF therefore
      // gives two line ends, not three.
      if (i + w <= text.size() && unitAt(i) == '\n') i += w;
    } else {
      out.append(text.substr(i, w));
      i += w;
    }
  }
  // Here i is at most the text's size, so this adds between zero and w - 1 leftover bytes
  // unchanged.
  out.append(text.substr(i));
  return out;
}

std::string RandomTempName() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = "TVXTemp-";
  if (GlobalMethods::MasterRandom) {
    // The bounds are the first and last index of the 36 characters in kAlphabet; index 36 is the
    // terminating NUL. Change them together with the alphabet.
    for (int i = 0; i < 20; ++i)
      name += kAlphabet[GlobalMethods::MasterRandom->InRange(0, 35)];
    return name;
  }
  // Before start-up made the shared generator, borrow the platform's own
  // unique name (and give back the file it made for it).
  fw::Ref<fw::FolderItem> platform = fw::FolderItem::TemporaryFile();
  // An empty name tells GetTempFolderItemTVX to give up rather than try again.
  if (!platform) return {};
  name += platform->Name();
  // The name is usable even when this removal fails, since the prefix makes it differ from the
  // name of the file left behind.
  try {
    platform->Remove();
  } catch (const fw::IOException&) {
  }
  return name;
}

// Copies the bytes of one file into a stream, in pieces.
void CopyContent(const fw::FolderItem& from, fw::BinaryStream& to) {
  fw::Ref<fw::BinaryStream> in = fw::BinaryStream::Open(from);
  // Reading 1,048,576 bytes at a time keeps the memory use bounded however large the file is.
  constexpr uint64_t kPiece = 1 << 20;
  while (!in->EndOfFile()) {
    std::string piece = in->Read(kPiece);
    // A read that brings nothing before the end of the file would otherwise repeat forever.
    if (piece.empty()) break;
    to.Write(piece);
  }
  // Only the source is closed here; the target stays open, and the caller flushes and closes it.
  in->Close();
}

// For clean-up after another failure: an I/O error here is dropped so that it cannot replace the
// one being reported. Nil is accepted.
void RemoveQuietly(const fw::Ref<fw::FolderItem>& item) {
  try {
    if (Exists(item)) item->Remove();
  } catch (const fw::IOException&) {
  }
}

// Both items are dereferenced, so neither may be nil; ApplyTempFile checks them before its first
// use of this.
std::string CopyFailureText(const fw::IOException& e, const fw::Ref<fw::FolderItem>& tempFile,
                            const fw::Ref<fw::FolderItem>& destination) {
  return "Failed to copy temporary file to destination file." + EOL() + EOL() +
         RetrieveFolderItemErrMsg(e.ErrorNumber, false) + "; " + e.Message + EOL() + EOL() +
         "From: " + tempFile->NativePath() + EOL() + "To: " + destination->NativePath();
}

}  // namespace

// ---- Names -----------------------------------------------------------------

std::string FileExtension(std::string_view fileName) {
  // The result includes the dot: "archive.tar.gz" gives ".gz" and "name." gives ".".
  std::string::size_type last = fileName.rfind('.');
  if (last == std::string_view::npos) return {};
  // A single dot at the front marks a hidden file, so ".profile" has no extension, while ".a.b"
  // does not come here and gives ".b".
  if (last == 0 && fileName.find('.') == 0 && fileName.find('.', 1) == std::string_view::npos) return {};
  return std::string(fileName.substr(last));
}

std::string FileNameWithoutExtension(std::string_view fileName) {
  // Matches FileExtension, so that the two results joined give the name back: "a.b" splits into
  // "a" and ".b", and ".profile" stays whole here.
  std::string::size_type last = fileName.rfind('.');
  if (last == std::string_view::npos || last == 0) return std::string(fileName);
  return std::string(fileName.substr(0, last));
}

std::string FileNameWithNewExtension(std::string_view fileName, std::string_view newExtension) {
  // The extension is kept whole and the base name gives way: with ".txt", at most 251 characters
  // of the base remain, 255 in all. An extension of 255 or more leaves no room for a base name. It
  // must bring its own dot.
  int64_t room = std::max<int64_t>(0, 255 - fw::Len(newExtension));
  return fw::Left(FileNameWithoutExtension(fileName), room) + std::string(newExtension);
}

std::string CleanFileName(std::string_view fileName) {
  std::string out(fileName);
  // One byte is replaced by one byte, so the length stays the same, and the characters looked for
  // are ASCII, so no UTF-8 sequence is broken: "a:b/c" becomes "a_b_c".
  for (char& c : out)
    if (c == ':' || c == '/' || c == '\\') c = '_';
  return out;
}

// ---- Places ----------------------------------------------------------------

fw::Ref<fw::FolderItem> GetSubFolderItemTVX(const fw::Ref<fw::FolderItem>& folder,
                                            const std::vector<std::string>& parts) {
  if (!folder) return nullptr;
  // Each name stays inside the folder before it: ".." or a slash would
  // lead out of it.
  for (const std::string& part : parts) {
    // All parts are checked before the first Child call, so a bad part late in the list stops the
    // walk before it starts.
    if (!IsSafePart(part)) {
      fw::System::DebugLog("GetSubFolderItemTVX refused the path part \"" + part + "\"");
      return nullptr;
    }
  }
  fw::Ref<fw::FolderItem> item = folder;
  for (const std::string& name : parts) {
    item = item->Child(name);
    if (!item) return nullptr;
  }
  fw::Ref<fw::FolderItem> parent = item->Parent();
  // Only the parent has to exist, so the result may name a file still to be made. For "a", "b" the
  // answer is b when a exists and nil when a is missing. Without parts the item is the folder
  // itself, judged by its own parent.
  return Exists(parent) ? item : nullptr;
}

fw::Ref<fw::FolderItem> ApplicationFolder() {
  // The override is returned as it was set, without a check that the folder exists.
  if (ApplicationFolderOverride()) return ApplicationFolderOverride();
  fw::Ref<fw::FolderItem> exe = fw::Application::ExecutableFile();
  return exe ? exe->Parent() : nullptr;
}

// Passing nil takes the override away, and the executable's own folder counts again.
void SetApplicationFolder(const fw::Ref<fw::FolderItem>& folder) { ApplicationFolderOverride() = folder; }

fw::Ref<fw::FolderItem> ResourcesFolder() {
  fw::Ref<fw::FolderItem> app = ApplicationFolder();
  if (!app) return nullptr;
  fw::Ref<fw::FolderItem> beside = GetSubFolderItemTVX(app, "resources");
  // The folder beside the program wins over an installed one, so a copy that carries its own
  // resources uses those.
  if (Exists(beside)) return beside;
  // An installed copy: <prefix>/games/veltane with <prefix>/share/veltane.
  fw::Ref<fw::FolderItem> prefix = app->Parent();
  // The prefix may be nil; GetSubFolderItemTVX hands that on as nil, and Exists accepts it.
  fw::Ref<fw::FolderItem> installed = GetSubFolderItemTVX(prefix, "share", "veltane");
  if (Exists(installed)) return installed;
  // Neither folder exists at this point, so the result is nil or names a missing folder, and
  // callers have to test it.
  return beside;
}

fw::Ref<fw::FolderItem> GetLocalSupportFileTVX(bool userData, const std::vector<std::string>& parts) {
  // GetSubFolderItemTVX makes the same check, but doing it here puts this function's name in the
  // log and refuses the parts before any folder is looked up.
  for (const std::string& part : parts) {
    if (!IsSafePart(part)) {
      fw::System::DebugLog("GetLocalSupportFileTVX refused the path part \"" + part + "\"");
      return nullptr;
    }
  }
  if (userData) {
    fw::Ref<fw::FolderItem> base =
        GetSubFolderItemTVX(fw::SpecialFolder::ApplicationData(), kBundleIdentifier);
    // While the program's folder under the application data is missing, any part gives nil,
    // because the parent of the result has to exist.
    return GetSubFolderItemTVX(base, parts);
  }
  fw::Ref<fw::FolderItem> resources = ResourcesFolder();
  fw::Ref<fw::FolderItem> beside = ApplicationFolder();
  fw::Ref<fw::FolderItem> candidate;
  if (Exists(resources)) {
    candidate = GetSubFolderItemTVX(resources, parts);
    // An item in the resources folder is the answer only if it is really there; otherwise the
    // search goes on beside the program.
    if (Exists(candidate)) return candidate;
  }
  // The place beside the program is returned whether or not the item exists, so a caller must test
  // it before reading. The missing candidate from the resources folder is the answer only when the
  // application folder does not exist.
  if (Exists(beside)) return GetSubFolderItemTVX(beside, parts);
  return candidate;
}

fw::Ref<fw::FolderItem> GetFramework(std::string_view frameworkName) {
  fw::Ref<fw::FolderItem> app = ApplicationFolder();
  // Unlike the other lookups here, this one raises when there is no application folder instead of
  // returning nil.
  if (!app) throw fw::NilObjectException("No application folder");
  const fw::Ref<fw::FolderItem> folders[] = {
      GetSubFolderItemTVX(app, "lib"),
      GetSubFolderItemTVX(app, "Internals", "Frameworks"),
      app,
  };
  fw::Ref<fw::FolderItem> candidate;
  for (const auto& folder : folders) {
    // This tests the candidate of the round before, so the first folder holding the item wins:
    // "lib", then "Internals/Frameworks", then the application folder. When none holds it, the
    // last candidate is still returned, though nothing exists there.
    if (Exists(candidate)) break;
    if (!Exists(folder)) continue;
    candidate = GetSubFolderItemTVX(folder, std::string(frameworkName));
  }
  return candidate;
}

// ---- Paths -----------------------------------------------------------------

namespace {

// The home folder's path as "~" stands for it; empty when there is none.
std::string HomeToAbbreviate() {
  fw::Ref<fw::FolderItem> home = GlobalMethods::UserHomeActualTVX();
  if (!Exists(home)) return {};
  return home->NativePath();
}

// The NUL needs its own test because the list, built from a literal, does not contain it. Bytes of
// 0x80 and above count as path characters, which is why typographic quotes are tested separately
// as whole sequences.
bool PathCharacter(char c) { return c != '\0' && std::string_view(" \t\r\n\"'()[]<>:;,=|`").find(c) == std::string_view::npos; }

}  // namespace

std::string PathTVX(const fw::Ref<fw::FolderItem>& file, bool abbreviateHome) {
  std::string path = file->NativePath();
  if (path.empty()) {
    fw::System::DebugLog("Failed to get native path for file: " + path);
    return {};
  }
  if (!abbreviateHome) return path;
  const std::string homePath = HomeToAbbreviate();
  // The home folder itself is written with a slash, "~/", and has to be handled before the prefix
  // test, which demands a longer path.
  if (homePath.empty()) return path;
  // Linux file names are case-sensitive: /home/u and /home/U are two folders.
  if (path == homePath) return "~/";
  // With the root as home the path already starts with the slash that follows the tilde: "/etc"
  // becomes "~/etc". The prefix test below would look for a second slash and miss it.
  if (homePath == "/") return "~" + path;
  // The character after the prefix must be a slash: with the home "/home/ann", "/home/ann/x"
  // becomes "~/x", but "/home/anna" stays as it is.
  if (path.size() > homePath.size() && path.compare(0, homePath.size(), homePath) == 0 &&
      path[homePath.size()] == '/')
    return "~/" + path.substr(homePath.size() + 1);
  return path;
}

namespace {

// The typographic quotes (in UTF-8) that may stand around a path.
constexpr std::string_view kQuotes[] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9C", "\xE2\x80\x9D",
                                        "\xE2\x80\x9E", "\xE2\x80\xB9", "\xE2\x80\xBA", "\xC2\xAB",     "\xC2\xBB"};

// Where a path may end: the text's end, a slash, a character no path in a
// message holds, or a typographic quote.
bool EndsPath(std::string_view text, size_t end) {
  // The range test comes first, as it guards the access to text[end]. A typographic quote takes
  // two or three bytes, so it cannot be recognized by the single character and is compared as a
  // whole.
  if (end >= text.size() || text[end] == '/' || !PathCharacter(text[end])) return true;
  const std::string_view rest = text.substr(end);
  return std::any_of(std::begin(kQuotes), std::end(kQuotes), [&](std::string_view q) { return rest.starts_with(q); });
}

// Where a path may start: the text's start, after a character no path in a
// message holds, or after a typographic quote.
bool StartsPath(std::string_view text, size_t at) {
  // A slash before the position is a path character and so no start by this test; ReplaceSegment
  // checks for it on its own.
  if (at == 0 || !PathCharacter(text[at - 1])) return true;
  const std::string_view before = text.substr(0, at);
  return std::any_of(std::begin(kQuotes), std::end(kQuotes), [&](std::string_view q) { return before.ends_with(q); });
}

// Every occurrence of folder in text that is the whole folder (not
// "/home/ann" of "/home/anna"), whatever stands before it ("file://",
// "//", a typographic quote), written as shown.
std::string ReplaceFolder(std::string_view text, std::string_view folder, std::string_view shown) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(folder); at != std::string_view::npos; at = text.find(folder, at + 1)) {
    if (at < from || !EndsPath(text, at + folder.size())) continue;
    out.append(text.substr(from, at - from));
    out += shown;
    from = at + folder.size();
  }
  out.append(text.substr(from));
  return out;
}

// A folder's native path without its trailing slashes; empty for the root
// or for none.
std::string FolderPath(const fw::Ref<fw::FolderItem>& folder) {
  if (!folder) return {};
  std::string path = folder->NativePath();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The root must come out empty, since replacing "/" would change every absolute path in a
  // message.
  return path.size() > 1 ? path : std::string();
}

// The account's name as the system knows it and as the session says it:
// either may stand in a path outside the home folder (removable media are
// mounted under /media/NAME and /run/media/NAME).
std::vector<std::string> AccountNames() {
  std::vector<std::string> names;
  auto add = [&](std::string_view name) {
    // Such a name cannot be a single path segment of its own, and replacing "." or ".." would
    // garble relative paths.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return;
    // The two sources often agree; a name listed once is searched for once.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  };
  add(fw::SystemInformation::AccountName());
  // getenv returns null when the variable is not set, and a string_view must not be made from
  // that.
  if (const char* user = std::getenv("USER")) add(user);
  return names;
}

// Every path segment of text that is the name ("/media/ann/USB", "ann/x",
// "/run/media/ann") written as shown; the name inside a longer segment
// ("/srv/anna", "ann.txt") and outside any path ("Hello ann") stays.
std::string ReplaceSegment(std::string_view text, std::string_view name, std::string_view shown) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (at < from) continue;
    const bool slashBefore = at > 0 && text[at - 1] == '/';
    const bool startsSegment = slashBefore || StartsPath(text, at);
    const bool slashAfter = end < text.size() && text[end] == '/';
    // A slash on at least one side is what makes the word part of a path. In "Hello ann" the start
    // and end tests both pass, and only the missing slashes keep the word.
    if (!startsSegment || !EndsPath(text, end) || (!slashBefore && !slashAfter)) continue;
    out.append(text.substr(from, at - from));
    out += shown;
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string AbbreviateHomeInTextTVX(std::string_view text) {
  // The order matters: home folder, program folder, then account names. If the name went first,
  // "/home/ann" would become "/home/USER" and the home folder's path would no longer be found.
  std::string out(text);
  std::string home = HomeToAbbreviate();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A home of "/" would turn every path into "~" and tell nothing more.
  if (home.size() > 1) out = ReplaceFolder(out, home, "~");
  // The program's own folder outside the home folder (a stick, another
  // disk) by its last segment: the rest of the way there is the user's.
  if (const std::string app = FolderPath(ApplicationFolder()); !app.empty()) {
    // "/media/ann/stick/veltane" is shown as ".../veltane". A program folder inside the home
    // folder has already been shortened by the step above, so its full path is normally not found
    // any more.
    out = ReplaceFolder(out, app, ".../" + app.substr(app.rfind('/') + 1));
  }
  for (const std::string& name : AccountNames()) out = ReplaceSegment(out, name, "USER");
  return out;
}

std::string UNIXPathToAbsoluteTVX(std::string_view posixPath) {
  // A path is expanded only when the tilde is its very first character; anything else, the empty
  // text included, comes back unchanged.
  if (posixPath.empty() || posixPath.front() != '~') return std::string(posixPath);
  fw::Ref<fw::FolderItem> home = GlobalMethods::UserHomeActualTVX();
  std::string homePath = home->NativePath();
  // Otherwise "~/x" would become "//x" with the root as home.
  if (homePath == "/") homePath.clear();
  return homePath + std::string(posixPath.substr(1));
}

fw::Ref<fw::FolderItem> UNIXPathToFolderItemTVX(std::string_view posixPath) {
  std::string path = UNIXPathToAbsoluteTVX(posixPath);
  try {
    return fw::New<fw::FolderItem>(path);
  } catch (const fw::UnsupportedFormatException&) {
    // Only text that the constructor refuses as a path becomes nil; other exceptions reach the
    // caller.
    return nullptr;
  }
}

fw::Ref<fw::Picture> IconTVX(const fw::Ref<fw::FolderItem>& file, int64_t size) {
  if (!file->Exists()) return nullptr;
  // Clamping before the cast keeps a 64-bit size from being changed by the narrowing to int. The
  // file itself must not be nil.
  return file->Icon(static_cast<int>(std::clamp<int64_t>(size, 0, 4096)));
}

void RevealTVX(const fw::Ref<fw::FolderItem>& file) {
  if (!Exists(file)) {
    fw::Beep();
    return;
  }
  // A missing file just beeps; a refusal by the file manager is logged as well, as the file is
  // there and the cause lies elsewhere.
  if (!fw::ShowInFileManager(*file)) {
    fw::System::DebugLog("Failed to show the file in the file manager: " + file->NativePath());
    fw::Beep();
  }
}

// The unit is 1 to 9 for a fixed row of the table, 0 to choose among bytes and decimal units by
// size, or -1 to choose among bytes and binary units. A byte count of exactly -1 stands for an
// unknown size and gives "--".
std::string FormatFileSize(double bytes, int64_t unit, bool keepDecimal) {
  if (bytes == -1) return "--";
  struct Unit {
    double divisor;
    int decimals;
    const char* text;
  };
  // Code n uses row n - 1, so the order is fixed: after bytes, even codes are decimal units and
  // odd codes binary ones. The automatic choices below rely on it.
  static const Unit kUnits[] = {
      {1, 0, " byte"},
      {1e3, 0, " KB"},
      {1024.0, 0, " KiB"},
      {1e6, 1, " MB"},
      {1048576.0, 1, " MiB"},
      {1e9, 1, " GB"},
      {1073741824.0, 1, " GiB"},
      {1e12, 1, " TB"},
      {1099511627776.0, 1, " TiB"},
  };
  double x = std::fabs(bytes);
  int64_t code = unit;
  if (unit == 0) {
    // Each limit belongs to the larger unit: 999 takes code 1 and gives "999 bytes", while 1000
    // takes code 2 and gives "1 KB". With unit -1, 1000 is still counted in bytes, as the limit
    // there is 1024.
    code = x < 1e3 ? 1 : x < 1e6 ? 2 : x < 1e9 ? 4 : x < 1e12 ? 6 : 8;
  } else if (unit == -1) {
    code = x < 1024.0 ? 1 : x < 1048576.0 ? 3 : x < 1073741824.0 ? 5 : x < 1099511627776.0 ? 7 : 9;
  }
  // This guards the table access; a unit such as 10 or -2 gives an empty text.
  if (code < 1 || code > 9) return {};
  const Unit& u = kUnits[code - 1];
  std::string text = fw::Format(x / u.divisor, u.decimals ? "-###,###,###,###,###,###,##0.0"
                                                         : "-###,###,###,###,###,###,##0");
  text += u.text;
  // Only the byte row takes a plural: 0 gives "0 bytes" and 1 gives "1 byte".
  if (code == 1 && x != 1) text += "s";
  if (text.find('.') != std::string::npos) {
    if (keepDecimal) {
      // The space in the pattern ties it to the end of the number: "2.0 MB" becomes "2 MB", and
      // "2.5 MB" stays.
      if (auto at = text.find(".0 "); at != std::string::npos) text.replace(at, 3, " ");
    } else {
      std::vector<std::string> fields = fw::Split(text, " ");
      // The decimals are cut off, not rounded: "1.5 MB" becomes "1 MB". The text has a single
      // space at this point, so the second field is the unit.
      text = text.substr(0, text.find('.')) + " " + (fields.size() > 1 ? fields[1] : std::string());
    }
  }
  return text;
}

// ---- Temporary files and safe replacement ----------------------------------

fw::Ref<fw::FolderItem> GetTempFolderItemTVX(bool create, std::string_view extension,
                                             const fw::Ref<fw::FolderItem>& folder) {
  fw::Ref<fw::FolderItem> where = folder ? folder : fw::SpecialFolder::Temporary();
  // The folder is never made here; one that is missing, or that is a file, gives nil.
  if (!where || !where->Exists() || !where->IsFolder()) return nullptr;
  // Names are tried until one is free; with create, until a file of that
  // name could be made without opening anything already there.
  for (;;) {
    std::string name = RandomTempName();
    if (name.empty()) return nullptr;
    // The extension is cleaned because a slash in it would point to another folder. It must bring
    // its own dot, as FileNameWithNewExtension adds none.
    if (!extension.empty()) name = FileNameWithNewExtension(name, CleanFileName(extension));
    fw::Ref<fw::FolderItem> item = where->Child(name);
    if (!item) return nullptr;
    if (item->Exists()) continue;
    // Without create the name is free but not reserved. The callers in this file therefore make
    // the file themselves with Create and false, and treat a failure as an error.
    if (!create) return item;
    fw::Ref<fw::BinaryStream> stream;
    try {
      stream = fw::BinaryStream::Create(*item, false);
    } catch (const fw::IOException& e) {
      if (item->Exists()) continue;  // someone took the name meanwhile: not ours to touch
      return nullptr;
    }
    try {
      stream->Close();
      return item;
    } catch (const fw::IOException&) {
      // The file was made by this call, so it is removed rather than left behind empty when
      // closing it fails.
      RemoveQuietly(item);
      return nullptr;
    }
  }
}

bool ApplyTempFile(const fw::Ref<fw::FolderItem>& tempFile, const fw::Ref<fw::FolderItem>& destination,
                   bool logOnly) {
  if (!destination) {
    Report("The destination location could not be found.", !logOnly);
    return false;
  }
  if (!tempFile) {
    Report("The source file could not be found.", !logOnly);
    return false;
  }
  // Applied onto itself, the file would be replaced by its copy and then
  // removed as the temporary file, taking the only content with it.
  std::error_code sameError;
  // With an error_code the call returns false instead of throwing, so a destination that does not
  // exist yet simply goes on to the copy. The comparison is by file and not by path text, so a
  // link to the same file is noticed too.
  if (std::filesystem::equivalent(tempFile->NativePath(), destination->NativePath(), sameError)) {
    Report(CopyFailureText(fw::IOException("The temporary file is the destination itself",
                                           fw::FileErrors::FileInUse),
                           tempFile, destination),
           !logOnly);
    return false;
  }
  int32_t permissions = 0;
  std::string owner, group;
  // Owner, group and permissions are read now because the rename puts a new file in place, and the
  // old file's settings would be gone with it.
  bool replacing = destination->Exists();
  if (replacing) {
    owner = destination->Owner();
    group = destination->Group();
    permissions = destination->Permissions();
  }

  // The new content goes into a fresh file beside the destination, is made
  // durable there, and only then takes the destination's place in one
  // rename: whatever fails, the old file is still whole.
  fw::Ref<fw::FolderItem> sibling;
  try {
    fw::Ref<fw::FolderItem> folder = destination->Parent();
    // The new file has to be in the destination's own folder: a rename cannot cross file systems,
    // and the temporary file may lie on another disk.
    if (folder) sibling = GetTempFolderItemTVX(false, "", folder);
    if (!sibling)
      throw fw::IOException("The destination folder does not exist",
                            fw::FileErrors::DestDoesNotExistError);
    fw::Ref<fw::BinaryStream> out = fw::BinaryStream::Create(*sibling, false);
    try {
      CopyContent(*tempFile, *out);
      out->Flush();
      out->Close();
    } catch (const fw::IOException&) {
      // The copy has already failed; an error from this close is dropped so that the rethrow below
      // reports the first cause.
      try {
        out->Close();
      } catch (const fw::IOException&) {
      }
      throw;
    }
    // Zero means that there was no old file or that it gave no permissions; the new file then
    // keeps those it was made with.
    if (permissions != 0) sibling->SetPermissions(permissions);
    if (!group.empty() && sibling->Group() != group) sibling->SetGroup(group);
    // The owner comes last: on Unix, once the file belongs to someone else, an ordinary process
    // may no longer change its mode or group. Setting only what differs spares such a process a
    // call that would be refused.
    if (!owner.empty() && sibling->Owner() != owner) sibling->SetOwner(owner);
  } catch (const fw::IOException& e) {
    // The sibling may still be nil here, which RemoveQuietly accepts. The destination has not been
    // touched.
    RemoveQuietly(sibling);
    Report(CopyFailureText(e, tempFile, destination), !logOnly);
    return false;
  }

  try {
    sibling->RenameOver(*destination);
  } catch (const fw::IOException& e) {
    RemoveQuietly(sibling);
    if (replacing) {
      // The wording depends on whether a file was there before; in both cases the rename failed,
      // and the prepared copy is already removed.
      Report("Failed to delete pre-existing destination file." + EOL() + EOL() +
                 RetrieveFolderItemErrMsg(e.ErrorNumber, false) + EOL() + EOL() +
                 PathTVX(destination, false),
             !logOnly);
    } else {
      Report(CopyFailureText(e, tempFile, destination), !logOnly);
    }
    return false;
  }

  try {
    tempFile->Remove();
  } catch (const fw::IOException& e) {
    Report("Failed to delete temp file: " + std::to_string(e.ErrorNumber) + "(" +
               tempFile->NativePath() + ")",
           !logOnly);
    // The destination already holds the new content here, so this false means a leftover temporary
    // file and not a failed save.
    return false;
  }
  return true;
}

bool SaveInfoToFileTVX(const fw::Ref<fw::FolderItem>& file, const fw::EncodedString& text,
                       bool showErrors) {
  // This is only a free name; the file is made below, inside the try block, so that a failure to
  // make it is reported like a failed write.
  fw::Ref<fw::FolderItem> temp = GetTempFolderItemTVX(false, "", nullptr);
  if (!temp) {
    if (showErrors)
      fw::MsgBox("Failed to save out file content as the temporary folder could not be found." + EOL() +
                 EOL() + "Please report this error to us.");
    return false;
  }
  fw::Ref<fw::BinaryStream> stream;
  try {
    stream = fw::BinaryStream::Create(*temp, false);
    // The mark has to be written before the text, since ReadEncodingBitsTVX looks for it at the
    // first byte.
    WriteEncodingBitsTVX(*stream, text);
    stream->Write(text.Bytes);
    stream->Close();
  } catch (const fw::IOException& e) {
    // The stream is set only when Create succeeded, so it also tells whether the temporary file
    // was made by this call.
    if (stream) {
      try {
        stream->Close();
      } catch (const fw::IOException&) {
      }
      // Only a file this call made is ours to remove.
      try {
        if (temp->Exists()) temp->Remove();
      } catch (const fw::IOException&) {
        fw::System::DebugLog("Failed to remove existing folder item: " + temp->NativePath());
      }
    }
    Report("There was en error writing to the destination file." + EOL() + EOL() +
               "Error Number: " + std::to_string(e.ErrorNumber) + EOL() + "Error Message: " + e.Message,
           showErrors);
    return false;
  }
  // The flag is turned round because ApplyTempFile asks whether to log only. On success it has
  // also removed the temporary file.
  return ApplyTempFile(temp, file, !showErrors);
}

bool SaveInfoToFileTVX(const fw::Ref<fw::FolderItem>& file, std::string_view text, bool showErrors) {
  // UTF-8 gets no mark from WriteEncodingBitsTVX, so the file holds exactly the bytes of the text.
  return SaveInfoToFileTVX(file, fw::EncodedString{std::string(text), fw::TextEncoding::UTF8()},
                           showErrors);
}

std::string RetrieveFolderItemErrMsg(int64_t errorCode, bool firstLineOnly) {
  struct Entry {
    int64_t code;
    const char* first;
    const char* explanation;
  };
  static const Entry kEntries[] = {
      {-33, "Directory is full (Code -33).", "The destination directory was full."},
      {-34, "No space left on disk (Code -34).", "The destination disk was full."},
      {-5000, "Access denied (-5000).",
       "The current user does not have the applicable permissions to the file."},
      {100, "DestDoesNotExistError (Code 100).", "Destination does not exist. CopyFileTo or MoveFileTo."},
      {101, "FileNotFound (Code 101).", "The file was not found."},
      {102, "AccessDenied (Code 102).", "Access was denied."},
      {103, "NotEnoughMemory (Code 103).", "The system has run out of available memory."},
      {104, "FileInUse (Code 104).", "The file is in use."},
      {105, "InvalidName (Code 105).", "Invalid name specified."},
  };
  for (const Entry& e : kEntries) {
    if (e.code != errorCode) continue;
    // Code 101 gives "FileNotFound (Code 101)." here; without firstLineOnly an empty line and the
    // explanation follow.
    if (firstLineOnly) return e.first;
    return std::string(e.first) + EOL() + EOL() + e.explanation;
  }
  // An unlisted code gives this one line whatever firstLineOnly says.
  return "Unknown File System Error (Code " + std::to_string(errorCode) + ").";
}

// ---- Text files ------------------------------------------------------------

void WriteEncodingBitsTVX(fw::BinaryStream& stream, const fw::EncodedString& text) {
  // Text without a known encoding is written without a mark, since a guessed one would mislead the
  // next reader.
  if (!text.Encoding) return;
  using Id = fw::TextEncoding::Id;
  switch (text.Encoding->ID()) {
    case Id::UTF16BE:
      stream.Write("\xFE\xFF");
      break;
    case Id::UTF16LE:
    case Id::UTF16:
      // UTF-16 without a stated order is marked as little-endian, the order that UnitsOf also
      // assumes for it when no mark is found.
      stream.Write("\xFF\xFE");
      break;
    case Id::UTF32BE:
      // The length must be given: this mark begins with NUL bytes, and a view made from the bare
      // literal would be empty.
      stream.Write(std::string_view("\x00\x00\xFE\xFF", 4));
      break;
    case Id::UTF32LE:
      stream.Write(std::string_view("\xFF\xFE\x00\x00", 4));
      break;
    default:
      break;
  }
}

std::optional<fw::TextEncoding> ReadEncodingBitsTVX(fw::BinaryStream& stream) {
  stream.SetPosition(0);
  std::string head = stream.Read(4);
  stream.SetPosition(0);
  // The value -1 stands for a byte the file does not have. It equals no byte value, so an empty or
  // very short file cannot match a mark by accident and ends up with no encoding.
  int b[4] = {-1, -1, -1, -1};
  for (std::size_t i = 0; i < head.size(); ++i) b[i] = static_cast<unsigned char>(head[i]);
  auto at = [&](uint64_t position, fw::TextEncoding e) {
    stream.SetPosition(position);
    return std::optional<fw::TextEncoding>(e);
  };
  // UTF-32LE must be tested before UTF-16LE, because its mark FF FE 00 00 begins with the UTF-16LE
  // mark FF FE.
  if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return at(4, fw::TextEncoding::UTF32LE());
  if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return at(4, fw::TextEncoding::UTF32BE());
  if (b[0] == 0xFF && b[1] == 0xFE) return at(2, fw::TextEncoding::UTF16LE());
  if (b[0] == 0xFE && b[1] == 0xFF) return at(2, fw::TextEncoding::UTF16BE());
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return at(3, fw::TextEncoding::UTF8());
  // No mark was found, so zero bytes have to decide: "A" is 00 41 in UTF-16BE and 41 00 in
  // UTF-16LE. The position goes to 0 since there is nothing to skip.
  if (b[0] == 0) return at(0, fw::TextEncoding::UTF16BE());
  // Unmarked text of any other kind starts at its first byte, whatever that
  // byte is: skipping bytes of 0x80 and above would drop the text's first
  // accented letters.
  if (b[1] != 0) return std::nullopt;
  return at(0, fw::TextEncoding::UTF16LE());
}

fw::EncodedString ReadRemainderTVX(fw::BinaryStream& stream, std::optional<fw::TextEncoding> encoding) {
  uint64_t length = stream.Length();
  uint64_t position = stream.Position();
  // Both values are unsigned, so the comparison must come before the subtraction, which would wrap
  // round to a huge length. A file holding just a two-byte mark has length and position 2 and
  // gives an empty text.
  std::string bytes = position < length ? stream.Read(length - position) : std::string();
  return fw::EncodedString{std::move(bytes), encoding};
}

namespace {

fw::EncodedString FinishContents(fw::EncodedString contents, std::optional<fw::TextEncoding> encoding,
                                 bool normalizeLineEndings, bool ensureUTF8) {
  // The caller's encoding wins over the detected one. It only relabels the bytes and converts
  // nothing, and it must come first because the line-end step takes its unit width from it.
  if (encoding && contents.Encoding != encoding) contents.Encoding = encoding;
  if (normalizeLineEndings)
    contents.Bytes = NormalizeLineEndings(contents.Bytes, UnitsOf(contents.Encoding, contents.Bytes));
  // The UTF-8 conversion comes last, so that it works on the final encoding and on line ends
  // already made uniform.
  if (ensureUTF8) contents = UniversalExtension::EnsureUTF8EncodingTVX(contents);
  return contents;
}

}  // namespace

bool ReadContentsSmartTVX(const fw::Ref<fw::FolderItem>& file, fw::EncodedString& contents,
                          std::optional<fw::TextEncoding> encoding, bool showErrors,
                          bool normalizeLineEndings, bool ensureUTF8) {
  // Cleared before the checks, so that a refused file leaves nothing of an earlier read behind.
  contents = fw::EncodedString{};
  if (!file || !file->Exists() || !file->IsReadable()) {
    std::string message = "The chosen file cannot be read." + EOL() + EOL() +
                          "ReadContentsSmartTVX() failed as the file was not found or readable.";
    fw::System::DebugLog(message);
    if (showErrors) fw::MsgBox(message);
    return false;
  }
  fw::Ref<fw::BinaryStream> stream;
  try {
    stream = fw::BinaryStream::Open(*file);
    // Detection leaves the stream just behind the mark, and ReadRemainderTVX starts there; in the
    // other order the mark would end up in the text.
    std::optional<fw::TextEncoding> detected = ReadEncodingBitsTVX(*stream);
    contents = ReadRemainderTVX(*stream, detected);
    stream->Close();
  } catch (const fw::IOException&) {
    // The stream is nil when opening failed, and then there is nothing to close.
    if (stream) {
      try {
        stream->Close();
      } catch (const fw::IOException&) {
      }
    }
    std::string message = "The chosen file cannot be read." + EOL() + EOL() +
                          "Please ensure you have adequate permissions to access this file.";
    fw::System::DebugLog(message);
    if (showErrors) fw::MsgBox(message);
    return false;
  }
  // The conversion runs after the file is closed and outside the try block, so its errors are not
  // reported as a reading failure.
  contents = FinishContents(std::move(contents), encoding, normalizeLineEndings, ensureUTF8);
  return true;
}

fw::EncodedString DecodeContentsSmartTVX(std::string bytes, std::optional<fw::TextEncoding> encoding,
                                         bool normalizeLineEndings, bool ensureUTF8) {
  // The bytes are wrapped in a stream so that the same detection and finishing steps serve memory
  // and files, and both give the same text for the same bytes.
  fw::BinaryStream stream(std::move(bytes));
  const std::optional<fw::TextEncoding> detected = ReadEncodingBitsTVX(stream);
  return FinishContents(ReadRemainderTVX(stream, detected), encoding, normalizeLineEndings, ensureUTF8);
}

// ---- Dialogs ---------------------------------------------------------------

namespace {

std::vector<std::string> ExtensionList(const std::vector<fw::FileType>& types) {
  std::vector<std::string> list;
  for (const fw::FileType& type : types) {
    // One type may name several extensions: ".txt; .md" gives "txt" and "md". The spaces go first,
    // as otherwise the dot of " .md" would not be at the front.
    for (std::string piece : fw::Split(type.Extensions, ";")) {
      piece = fw::Trim(piece);
      if (!piece.empty() && piece.front() == '.') piece.erase(0, 1);
      list.push_back(piece);
    }
  }
  return list;
}

std::string PrepareSaveName(const std::string& name) {
  std::string prepared;
  std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string extension = name.substr(dot);
    // The name is shortened and the extension kept: 300 letters and ".txt" become 251 letters and
    // ".txt", 255 in all.
    int64_t room = std::max<int64_t>(0, 255 - fw::Len(extension));
    prepared = fw::Left(name.substr(0, dot), room) + extension;
  } else {
    prepared = fw::Left(name, 255);
  }
  // Cleaning replaces one byte by one byte, so doing it after the shortening cannot make the name
  // longer again.
  return CleanFileName(prepared);
}

FolderDialogOptionsTVX OptionsForOneFile(std::string_view title, std::string_view prompt,
                                         const fw::Ref<fw::FolderItem>& startDirectory,
                                         const std::vector<fw::FileType>& fileTypes) {
  FolderDialogOptionsTVX options;
  options.AllowFileSelection = true;
  // The record allows folders by default, so this has to be switched off. With multiple selection
  // off as well, GetOpenFileTVX can take the first item as the whole answer.
  options.AllowFolderSelection = false;
  options.AllowMultipleSelection = false;
  options.AllowOpeningPackages = false;
  options.FilterExtensions = fileTypes;
  options.Prompt = std::string(prompt);
  options.ShowInvisibleFiles = false;
  options.StartDirectory = startDirectory;
  options.Title = std::string(title);
  return options;
}

}  // namespace

std::vector<fw::Ref<fw::FolderItem>> GetOpenMasterDialogTVX(const FolderDialogOptionsTVX& options) {
  fw::OpenFileDialog dialog;
  dialog.AllowFolderSelection = options.AllowFolderSelection;
  dialog.AllowFileSelection = options.AllowFileSelection;
  dialog.ResolveAliases = options.ResolveAliases;
  dialog.AllowMultipleSelections = options.AllowMultipleSelection;
  dialog.ShowHiddenFiles = options.ShowInvisibleFiles;
  dialog.Title = options.Title;
  dialog.PromptText = options.Prompt;
  dialog.ActionButtonCaption = "Choose";
  dialog.Filter = ExtensionList(options.FilterExtensions);
  // A start folder that is nil or has vanished is not passed on, and the dialog keeps its own
  // default.
  if (Exists(options.StartDirectory)) dialog.InitialFolder = options.StartDirectory;
  (void)dialog.ShowModal();
  // The result of ShowModal is ignored; what the caller gets is whatever items the dialog holds
  // afterwards.
  return dialog.Items();
}

fw::Ref<fw::FolderItem> GetSaveMasterDialogTVX(const FolderDialogOptionsTVX& options) {
  fw::SaveFileDialog dialog;
  dialog.AllowOtherFileTypes = true;
  dialog.CanCreateFolders = true;
  std::string name = PrepareSaveName(options.SaveFileName);
  // Without a suggested name the dialog's own default stays untouched; the same goes for an empty
  // title and prompt below.
  if (!name.empty()) dialog.SuggestedFileName = name;
  dialog.ShowHiddenFiles = options.ShowInvisibleFiles;
  // The record's default title is "Open", so a caller that wants another title for saving has to
  // set it.
  if (!options.Title.empty()) dialog.Title = options.Title;
  if (!options.Prompt.empty()) dialog.PromptText = options.Prompt;
  dialog.ActionButtonCaption = "Save";
  dialog.Filter = ExtensionList(options.FilterExtensions);
  if (Exists(options.StartDirectory)) dialog.InitialFolder = options.StartDirectory;
  return dialog.ShowModal();
}

fw::Ref<fw::FolderItem> GetOpenFileTVX(std::string_view title, std::string_view prompt,
                                       const fw::Ref<fw::FolderItem>& startDirectory,
                                       const std::vector<fw::FileType>& fileTypes) {
  std::vector<fw::Ref<fw::FolderItem>> items =
      GetOpenMasterDialogTVX(OptionsForOneFile(title, prompt, startDirectory, fileTypes));
  // An empty list becomes nil, so callers test a single item and need not handle a list.
  return items.empty() ? nullptr : items.front();
}

fw::Ref<fw::FolderItem> GetSaveFileTVX(std::string_view title, std::string_view prompt,
                                       std::string_view fileName,
                                       const fw::Ref<fw::FolderItem>& startDirectory,
                                       const std::vector<fw::FileType>& fileTypes) {
  FolderDialogOptionsTVX options = OptionsForOneFile(title, prompt, startDirectory, fileTypes);
  // The name is passed on as given; GetSaveMasterDialogTVX shortens and cleans it before the
  // dialog shows it.
  options.SaveFileName = std::string(fileName);
  return GetSaveMasterDialogTVX(options);
}

}  // namespace FolderItemExtension
