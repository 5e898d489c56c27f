/*
 * Finds application entry files in the data folders, parses them and turns their Exec text into an
 * argument list. A listing walks the folders in order of precedence, sharing one set of ids so
 * that an earlier folder masks a later one, and parses only files whose id is new and matches the
 * prefix. The resulting entries hold plain text: command lines, program paths and icon files are
 * worked out from it on each call, against the environment and disk of that moment. Starting an
 * entry hands the argument list to a replaceable launcher or to QProcess.
 */
#include "framework/system/DesktopEntries.h"

#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"
#include "framework/files/RegularFile.h"
#include "framework/base/Text.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace fw {

namespace {

namespace fs = std::filesystem;

// Returned by reference so that SetDesktopLauncher can replace it in place; while it is empty,
// LaunchDesktopEntry uses QProcess.
std::function<bool(const std::vector<std::string>&)>& Launcher() {
  static std::function<bool(const std::vector<std::string>&)> launcher;
  return launcher;
}

// Unset and empty variables read the same, so the callers' defaults cover both.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::vector<std::string> SplitPaths(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t colon = list.find(':', start);
    const std::string part = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Empty and relative parts are dropped, so nothing is looked up against the current folder:
    // "/usr/bin::bin:/opt" gives "/usr/bin" and "/opt".
    if (!part.empty() && part.front() == '/') out.push_back(part);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

// $XDG_DATA_HOME first, then $XDG_DATA_DIRS, with their defaults.
std::vector<std::string> DataFolders() {
  std::vector<std::string> folders;
  std::string home = Env("XDG_DATA_HOME");
  // A relative $XDG_DATA_HOME counts as unset. Without $HOME as well, the list has no user folder
  // at all.
  if (home.empty() || home.front() != '/') {
    const std::string user = Env("HOME");
    home = user.empty() ? std::string() : user + "/.local/share";
  }
  if (!home.empty()) folders.push_back(home);
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  for (const std::string& d : SplitPaths(dirs)) folders.push_back(d);
  return folders;
}

// The value escapes of the entry format: \s \n \t \r \\.
std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end of the value has nothing to escape and stays.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char c = value[++i];
    switch (c) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // An unknown escape keeps its backslash, because Exec has a second layer of escapes that
      // SplitExec reads later: \\$ in the file becomes \$ here, and $ inside Exec's quotes.
      default: out += '\\'; out += c;
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsExecutableFile(const std::string& path) {
  std::error_code ec;
  // The file type is checked too, since a folder's search permission would also satisfy X_OK.
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(const std::string& program) {
  if (program.empty()) return "";
  // A name with a slash is never looked up along PATH: it must be absolute and executable, so
  // "bin/tool" finds nothing.
  if (program.find('/') != std::string::npos) return program.front() == '/' && IsExecutableFile(program) ? program : "";
  for (const std::string& dir : SplitPaths(Env("PATH"))) {
    const std::string candidate = dir + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

// Exec's words: blank-separated, double quotes group, and inside them a
// backslash escapes " ` $ and itself. False for an unbalanced quote.
bool SplitExec(const std::string& exec, std::vector<std::string>& words) {
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
        word += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      // Setting inWord here makes "" a word of its own, an empty argument. A quote may also open
      // in the middle of a word: a"b c" is the single word ab c.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return false;
  if (inWord) words.push_back(word);
  return true;
}

// Far beyond any real desktop entry.
constexpr uint64_t kMaxDesktopEntryBytes = 1024 * 1024;

void Collect(const fs::path& root, const fs::path& folder, const std::string& idPrefix, std::set<std::string>& seen,
             std::vector<DesktopEntry>& out) {
  std::error_code ec;
  std::vector<fs::path> children;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
  // Directory order is unspecified; sorting makes the result repeatable and settles which file
  // wins when two in one data folder give the same id, as a/b.desktop and a-b.desktop do.
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    if (fs::is_directory(child, ec)) {
      Collect(root, child, idPrefix, seen, out);
      continue;
    }
    if (child.extension() != ".desktop") continue;
    std::string id = fs::relative(child, root, ec).string();
    std::replace(id.begin(), id.end(), '/', '-');
    // The first data folder that holds an id decides, even when its entry
    // is hidden or no application: that is how the desktop masks one.
    if (!seen.insert(id).second) continue;
    // Tested after the id is recorded but before the file is read, so entries outside the prefix
    // cost no parsing.
    if (!AsciiBeginsWith(id, idPrefix)) continue;
    DesktopEntry entry;
    if (!ReadDesktopEntry(child.string(), entry)) continue;
    entry.Id = id;
    out.push_back(std::move(entry));
  }
}

}  // namespace

// Fills entry as it goes without clearing it first, so callers pass a fresh one and ignore its
// contents on false. A hidden application still returns true, with Hidden set.
bool ReadDesktopEntry(const std::string& path, DesktopEntry& entry) {
  // Read at start-up from the user's own folders: a FIFO there must not
  // hold the start, nor a huge file or a device fill the memory.
  std::string text;
  try {
    text = ReadRegularFile(path, kMaxDesktopEntryBytes);
  } catch (const IOException&) {
    return false;
  }
  std::istringstream in(text);
  std::string line, type;
  bool inGroup = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Other groups may repeat keys such as Name and Exec; their lines must not overwrite the
      // main group's.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    // Trimming comes before unescaping, so a blank written as \s at either end survives. A
    // repeated key takes its last value.
    const std::string value = Unescape(Trim(line.substr(eq + 1)));
    if (key == "Type") type = value;
    else if (key == "Name") entry.Name = value;
    else if (key == "Icon") entry.Icon = value;
    else if (key == "Exec") entry.Exec = value;
    else if (key == "TryExec") entry.TryExec = value;
    else if ((key == "NoDisplay" || key == "Hidden") && value == "true") entry.Hidden = true;
  }
  entry.Path = path;
  return type == "Application" && !entry.Name.empty() && !entry.Exec.empty();
}

std::vector<std::string> DesktopEntry::CommandLine() const {
  std::vector<std::string> words;
  if (!SplitExec(Exec, words) || words.empty()) return {};
  std::vector<std::string> out;
  for (const std::string& word : words) {
    // A word that is only a file or address code stands for the files the
    // entry is opened with: none here.
    static const std::set<std::string> kFileCodes = {"%f", "%F", "%u", "%U", "%d", "%D", "%n", "%N", "%v", "%m"};
    if (kFileCodes.count(word)) continue;
    // Expands to two separate arguments, or to none when the entry has no icon.
    if (word == "%i") {
      if (!Icon.empty()) {
        out.push_back("--icon");
        out.push_back(Icon);
      }
      continue;
    }
    std::string expanded;
    // Expansion follows splitting, so a Name with blanks stays within one argument: --title=%c
    // with the name My Tool gives "--title=My Tool". Likewise 100%% gives 100%, and --open=%f
    // leaves --open=.
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        expanded += word[i];
        continue;
      }
      const char code = word[++i];
      if (code == '%') expanded += '%';
      else if (code == 'c') expanded += Name;
      else if (code == 'k') expanded += Path;
      // Other codes inside a word expand to nothing.
    }
    out.push_back(expanded);
  }
  return out;
}

std::string DesktopEntry::ProgramPath() const {
  // A TryExec that is not found gives "" without falling back to Exec.
  if (!TryExec.empty()) return FindProgram(TryExec);
  const std::vector<std::string> line = CommandLine();
  return line.empty() ? std::string() : FindProgram(line.front());
}

std::string DesktopEntry::IconFile(int size) const {
  if (Icon.empty()) return "";
  std::error_code ec;
  if (Icon.front() == '/') return fs::is_regular_file(Icon, ec) ? Icon : "";
  // The hicolor theme's sizes, the wanted one first, then larger ones
  // (scaled down), then smaller.
  std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
  // For size 48 the order becomes 48, 64, 96, 128, 256, 512, 32, 24, 22, 16.
  std::stable_sort(sizes.begin(), sizes.end(), [size](int a, int b) {
    const bool aUp = a >= size, bUp = b >= size;
    if (aUp != bUp) return aUp;
    return aUp ? a < b : a > b;
  });
  const std::vector<std::string> folders = DataFolders();
  // Size is the outer loop, so a better size in a later data folder beats a worse one in the
  // user's own.
  for (int s : sizes) {
    const std::string dim = std::to_string(s) + "x" + std::to_string(s);
    for (const std::string& data : folders) {
      const std::string candidate = data + "/icons/hicolor/" + dim + "/apps/" + Icon + ".png";
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
  }
  for (const std::string& data : folders) {
    const std::string candidate = data + "/pixmaps/" + Icon + ".png";
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return "";
}

std::vector<DesktopEntry> DesktopApplications(const std::string& idPrefix) {
  std::vector<DesktopEntry> out;
  std::set<std::string> seen;
  for (const std::string& data : DataFolders()) {
    // Collect gets root twice: the second moves down into subfolders, while the first stays put as
    // the base of the ids.
    const fs::path root = fs::path(data) / "applications";
    std::error_code ec;
    if (fs::is_directory(root, ec)) Collect(root, root, idPrefix, seen, out);
  }
  return out;
}

bool LaunchDesktopEntry(const DesktopEntry& entry) {
  const std::vector<std::string> line = entry.CommandLine();
  // Also covers an Exec made up only of file codes, which leaves no program to start.
  if (line.empty()) return false;
  if (Launcher()) return Launcher()(line);
  QStringList arguments;
  // Starts at 1 because the program is passed separately; each word stays one argument, blanks and
  // quotes included.
  for (size_t i = 1; i < line.size(); ++i) arguments << detail::ToQString(line[i]);
  return QProcess::startDetached(detail::ToQString(line.front()), arguments);
}

void SetDesktopLauncher(std::function<bool(const std::vector<std::string>&)> launcher) {
  Launcher() = std::move(launcher);
}

}  // namespace fw
