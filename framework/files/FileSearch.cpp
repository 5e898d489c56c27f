#include "framework/files/FileSearch.h"
#include "framework/files/FileSearch_p.h"

#include "framework/files/FileDescriptor.h"
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/base/QtText_p.h"
#include "framework/files/StandardFolders.h"
#include "framework/base/ThreadStart.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace fw {

namespace {

constexpr int kMaxDepth = 32;

enum class Attribute { Name, DisplayName, ContentType, ContentTypeTree, ModificationDate };
enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// A text to match: folded characters, each either itself or a wildcard.
struct Pattern {
  std::u32string chars;
  std::vector<bool> star;
  bool ignoreCase = false;
  bool ignoreAccents = false;
};

// $time.now(offset) or a fixed instant, in seconds since 1970.
struct TimeValue {
  bool relative = false;
  double seconds = 0;
};

// The entry being tested, as far as the query needs it. Its type names are
// found once, at the first term that asks, and kept for the others.
struct Entry {
  std::string path;
  std::string name;
  bool folder = false;
  double modified = 0;
  const FileSearch::TypeTable* types = nullptr;
  mutable std::optional<QMimeType> mime;
  mutable std::optional<std::vector<QString>> typeNames, typeTree;
};

std::u32string Fold(const QString& text, bool ignoreCase, bool ignoreAccents) {
  QString t = text;
  if (ignoreAccents) {
    t = t.normalized(QString::NormalizationForm_D);
    t.removeIf([](QChar c) { return c.isMark(); });
  }
  if (ignoreCase) t = t.toCaseFolded();
  return t.toStdU32String();
}

bool Glob(const Pattern& p, const std::u32string& text) {
  std::size_t i = 0, n = 0, star = std::u32string::npos, mark = 0;
  while (n < text.size()) {
    if (i < p.chars.size() && !p.star[i] && p.chars[i] == text[n]) {
      ++i, ++n;
    } else if (i < p.chars.size() && p.star[i]) {
      star = i++;
      mark = n;
    } else if (star != std::u32string::npos) {
      i = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (i < p.chars.size() && p.star[i]) ++i;
  return i == p.chars.size();
}

bool Matches(const Pattern& p, const QString& text) { return Glob(p, Fold(text, p.ignoreCase, p.ignoreAccents)); }

// The common type identifiers a query may name: the MIME types each stands
// for (blank-separated; an alias the MIME database knows is as good as the
// type's own name), and the identifiers it is a kind of in the type tree. A
// broad kind with no MIME type of its own is reached through its kinds.
struct TypeIdentifier {
  const char* identifier;
  const char* mimes;
  const char* parents;
};
constexpr TypeIdentifier kTypeIdentifiers[] = {
    // The roots and the broad kinds.
    {"public.item", "", ""},
    {"public.content", "", ""},
    {"public.data", "application/octet-stream", "public.item"},
    {"public.directory", "", "public.item"},
    {"public.folder", "inode/directory", "public.directory"},
    {"public.composite-content", "", "public.content"},
    {"public.text", "", "public.data public.content"},
    {"public.image", "", "public.data public.content"},
    {"public.audiovisual-content", "", "public.data public.content"},
    {"public.audio", "", "public.audiovisual-content"},
    {"public.movie", "", "public.audiovisual-content"},
    {"public.archive", "", "public.data"},
    // Text.
    {"public.plain-text", "text/plain", "public.text"},
    {"public.html", "text/html", "public.text"},
    {"public.xml", "application/xml text/xml", "public.text"},
    {"public.json", "application/json", "public.text"},
    {"public.comma-separated-values-text", "text/csv", "public.text"},
    {"public.rtf", "application/rtf text/rtf", "public.text"},
    // Documents.
    {"com.adobe.pdf", "application/pdf", "public.data public.composite-content"},
    {"com.microsoft.word.doc", "application/msword", "public.data public.composite-content"},
    {"com.microsoft.excel.xls", "application/vnd.ms-excel", "public.data public.composite-content"},
    {"com.microsoft.powerpoint.ppt", "application/vnd.ms-powerpoint", "public.data public.composite-content"},
    {"org.openxmlformats.wordprocessingml.document",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
     "public.zip-archive public.composite-content"},
    {"org.openxmlformats.spreadsheetml.sheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     "public.zip-archive public.composite-content"},
    {"org.openxmlformats.presentationml.presentation",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation",
     "public.zip-archive public.composite-content"},
    {"org.oasis-open.opendocument.text", "application/vnd.oasis.opendocument.text",
     "public.zip-archive public.composite-content"},
    {"org.oasis-open.opendocument.spreadsheet", "application/vnd.oasis.opendocument.spreadsheet",
     "public.zip-archive public.composite-content"},
    {"org.oasis-open.opendocument.presentation", "application/vnd.oasis.opendocument.presentation",
     "public.zip-archive public.composite-content"},
    // Pictures.
    {"public.jpeg", "image/jpeg", "public.image"},
    {"public.png", "image/png", "public.image"},
    {"com.compuserve.gif", "image/gif", "public.image"},
    {"public.tiff", "image/tiff", "public.image"},
    {"com.microsoft.bmp", "image/bmp", "public.image"},
    {"com.microsoft.ico", "image/vnd.microsoft.icon", "public.image"},
    {"org.webmproject.webp", "image/webp", "public.image"},
    {"public.heic", "image/heic image/heif", "public.image"},
    {"public.svg-image", "image/svg+xml", "public.image"},
    {"com.adobe.photoshop-image", "image/vnd.adobe.photoshop", "public.image"},
    // Sound.
    {"public.mp3", "audio/mpeg", "public.audio"},
    {"public.mpeg-4-audio", "audio/mp4 audio/x-m4a", "public.audio"},
    {"com.microsoft.waveform-audio", "audio/x-wav audio/wav", "public.audio"},
    {"public.aiff-audio", "audio/x-aiff", "public.audio"},
    {"org.xiph.flac", "audio/flac audio/x-flac", "public.audio"},
    {"public.midi-audio", "audio/midi", "public.audio"},
    // Video.
    {"public.mpeg-4", "video/mp4", "public.movie"},
    {"com.apple.quicktime-movie", "video/quicktime", "public.movie"},
    {"public.avi", "video/x-msvideo", "public.movie"},
    {"public.mpeg", "video/mpeg", "public.movie"},
    {"org.webmproject.webm", "video/webm", "public.movie"},
    {"org.matroska.mkv", "video/x-matroska", "public.movie"},
    {"public.3gpp", "video/3gpp", "public.movie"},
    // Archives.
    {"public.zip-archive", "application/zip", "public.archive"},
    {"org.gnu.gnu-zip-archive", "application/gzip", "public.archive"},
    {"public.bzip2-archive", "application/x-bzip2 application/x-bzip", "public.archive"},
    {"public.tar-archive", "application/x-tar", "public.archive"},
    {"org.tukaani.xz-archive", "application/x-xz", "public.archive"},
    {"org.7-zip.7-zip-archive", "application/x-7z-compressed", "public.archive"},
    {"com.rarlab.rar-archive", "application/vnd.rar", "public.archive"},
};

// A MIME type no identifier names still has its broad kind in the tree.
struct BroadKind {
  const char* mimePrefix;
  const char* identifier;
};
constexpr BroadKind kBroadKinds[] = {
    {"text/", "public.text"},
    {"image/", "public.image"},
    {"audio/", "public.audio"},
    {"video/", "public.movie"},
};

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    if (blank != 0) words.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return words;
}

int IdentifierIndex(std::string_view identifier) {
  for (std::size_t i = 0; i < std::size(kTypeIdentifiers); ++i)
    if (identifier == kTypeIdentifiers[i].identifier) return static_cast<int>(i);
  return -1;
}

void AddOnce(std::vector<QString>& names, const QString& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

const QMimeDatabase& MimeDatabase() {
  static const QMimeDatabase db;
  return db;
}

}  // namespace

// The identifier table as this system's MIME database names its types:
// made once per search, before the walk tests its first entry.
struct FileSearch::TypeTable {
  // A MIME type's own name: the identifiers that stand for it.
  std::unordered_map<std::string, std::vector<int>> byMime;
  // Per identifier: itself and every kind it is, nearest first.
  std::vector<std::vector<QString>> kinds;
  // The broad kinds by MIME prefix, and the kinds every file and every
  // folder is.
  std::vector<std::pair<QString, int>> broad;
  int data = -1, folder = -1;

  TypeTable() {
    const QMimeDatabase& db = MimeDatabase();
    for (std::size_t i = 0; i < std::size(kTypeIdentifiers); ++i) {
      for (std::string_view mime : Words(kTypeIdentifiers[i].mimes)) {
        detail::FileSearchLookupCounts().byName.fetch_add(1, std::memory_order_relaxed);
        const QMimeType type = db.mimeTypeForName(detail::ToQString(mime));
        if (!type.isValid()) continue;
        std::vector<int>& ids = byMime[detail::ToStdString(type.name())];
        if (std::find(ids.begin(), ids.end(), int(i)) == ids.end()) ids.push_back(int(i));
      }
    }
    kinds.resize(std::size(kTypeIdentifiers));
    for (std::size_t i = 0; i < std::size(kTypeIdentifiers); ++i) {
      // Breadth first up the tree; the table has no cycles, and a name
      // seen is not walked again.
      std::vector<QString>& out = kinds[i];
      out.push_back(detail::ToQString(kTypeIdentifiers[i].identifier));
      for (std::size_t next = 0; next < out.size(); ++next) {
        const int at = IdentifierIndex(detail::ToStdString(out[next]));
        if (at < 0) continue;
        for (std::string_view parent : Words(kTypeIdentifiers[at].parents))
          AddOnce(out, detail::ToQString(parent));
      }
    }
    for (const BroadKind& kind : kBroadKinds)
      broad.emplace_back(detail::ToQString(kind.mimePrefix), IdentifierIndex(kind.identifier));
    data = IdentifierIndex("public.data");
    folder = IdentifierIndex("public.folder");
  }

  // The identifier and every kind it is; nothing for no identifier.
  const std::vector<QString>& KindsOf(int id) const {
    static const std::vector<QString> none;
    return id < 0 ? none : kinds[static_cast<std::size_t>(id)];
  }

  const std::vector<int>* IdentifiersOf(const QString& mime) const {
    const auto found = byMime.find(detail::ToStdString(mime));
    return found == byMime.end() ? nullptr : &found->second;
  }
};

namespace {

// The names an entry's type goes by: its MIME type and the identifier for
// it; in the tree also every type it is a kind of, the MIME types' own
// ancestors and the broad kinds.
const std::vector<QString>& TypeNames(const Entry& e, bool tree) {
  std::optional<std::vector<QString>>& kept = tree ? e.typeTree : e.typeNames;
  if (kept) return *kept;
  std::vector<QString> mimes;
  if (e.folder) {
    mimes.push_back("inode/directory");
  } else {
    if (!e.mime) {
      detail::FileSearchLookupCounts().byFileName.fetch_add(1, std::memory_order_relaxed);
      const QList<QMimeType> types = MimeDatabase().mimeTypesForFileName(detail::ToQString(e.name));
      e.mime = types.isEmpty() ? MimeDatabase().mimeTypeForName("application/octet-stream") : types.first();
    }
    mimes.push_back(e.mime->name());
    if (tree)
      for (const QString& parent : e.mime->allAncestors()) mimes.push_back(parent);
  }
  std::vector<QString> names;
  for (const QString& mime : mimes) AddOnce(names, mime);
  for (const QString& mime : mimes) {
    if (const std::vector<int>* ids = e.types ? e.types->IdentifiersOf(mime) : nullptr) {
      for (int id : *ids) {
        if (!tree) {
          AddOnce(names, detail::ToQString(kTypeIdentifiers[id].identifier));
          continue;
        }
        for (const QString& kind : e.types->KindsOf(id)) AddOnce(names, kind);
      }
    }
    if (!tree || !e.types) continue;
    for (const auto& [prefix, id] : e.types->broad)
      if (mime.startsWith(prefix))
        for (const QString& kind : e.types->KindsOf(id)) AddOnce(names, kind);
  }
  if (tree && e.types)
    for (const QString& kind : e.types->KindsOf(e.folder ? e.types->folder : e.types->data)) AddOnce(names, kind);
  kept = std::move(names);
  return *kept;
}

}  // namespace

struct FileSearch::Query {
  enum class Kind { Or, And, Compare } kind = Kind::Compare;
  std::vector<std::unique_ptr<Query>> children;
  Attribute attribute = Attribute::Name;
  Op op = Op::Equal;
  std::variant<Pattern, TimeValue> value;

  // Whether a term compares the entries' types.
  [[nodiscard]] bool AsksTypes() const {
    if (kind != Kind::Compare)
      return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->AsksTypes(); });
    return attribute == Attribute::ContentType || attribute == Attribute::ContentTypeTree;
  }

  bool Test(const Entry& e, double now) const {
    switch (kind) {
      case Kind::Or:
        return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c->Test(e, now); });
      case Kind::And:
        return std::all_of(children.begin(), children.end(), [&](const auto& c) { return c->Test(e, now); });
      case Kind::Compare: break;
    }
    if (attribute == Attribute::ModificationDate) {
      const TimeValue& t = std::get<TimeValue>(value);
      const double when = t.relative ? now + t.seconds : t.seconds;
      switch (op) {
        case Op::Equal: return std::floor(e.modified) == std::floor(when);
        case Op::NotEqual: return std::floor(e.modified) != std::floor(when);
        case Op::Less: return e.modified < when;
        case Op::LessOrEqual: return e.modified <= when;
        case Op::Greater: return e.modified > when;
        case Op::GreaterOrEqual: return e.modified >= when;
      }
      return false;
    }
    const Pattern& p = std::get<Pattern>(value);
    bool found = false;
    if (attribute == Attribute::Name || attribute == Attribute::DisplayName) {
      // Linux shows a file by its name: the display name is the name.
      found = Matches(p, detail::ToQString(e.name));
    } else {
      for (const QString& name : TypeNames(e, attribute == Attribute::ContentTypeTree))
        if ((found = Matches(p, name))) break;
    }
    return op == Op::Equal ? found : !found;
  }
};

namespace {

using Query = FileSearch::Query;

// A recursive-descent reader of the query text; any fault leaves `ok` false.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::unique_ptr<Query> Parse() {
    auto q = Or(0);
    Skip();
    if (!ok_ || pos_ != s_.size()) return nullptr;
    return q;
  }

 private:
  // Deep nesting is no query a program writes; it only costs stack.
  static constexpr int kMaxNesting = 64;

  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool Eat(std::string_view token) {
    Skip();
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  std::unique_ptr<Query> Fail() {
    ok_ = false;
    return nullptr;
  }

  std::unique_ptr<Query> Combine(Query::Kind kind, std::vector<std::unique_ptr<Query>> parts) {
    if (parts.size() == 1) return std::move(parts.front());
    auto q = std::make_unique<Query>();
    q->kind = kind;
    q->children = std::move(parts);
    return q;
  }

  std::unique_ptr<Query> Or(int depth) {
    std::vector<std::unique_ptr<Query>> parts;
    do {
      auto part = And(depth);
      if (!ok_) return nullptr;
      parts.push_back(std::move(part));
    } while (Eat("||"));
    return Combine(Query::Kind::Or, std::move(parts));
  }

  std::unique_ptr<Query> And(int depth) {
    std::vector<std::unique_ptr<Query>> parts;
    do {
      auto part = Factor(depth);
      if (!ok_) return nullptr;
      parts.push_back(std::move(part));
    } while (Eat("&&"));
    return Combine(Query::Kind::And, std::move(parts));
  }

  std::unique_ptr<Query> Factor(int depth) {
    if (Eat("(")) {
      if (depth >= kMaxNesting) return Fail();
      auto inner = Or(depth + 1);
      if (!ok_ || !Eat(")")) return Fail();
      return inner;
    }
    return Comparison();
  }

  std::unique_ptr<Query> Comparison() {
    Skip();
    std::size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
    const std::string_view name = s_.substr(start, pos_ - start);
    auto q = std::make_unique<Query>();
    if (name == "kMDItemFSName") q->attribute = Attribute::Name;
    else if (name == "kMDItemDisplayName") q->attribute = Attribute::DisplayName;
    else if (name == "kMDItemContentType") q->attribute = Attribute::ContentType;
    else if (name == "kMDItemContentTypeTree") q->attribute = Attribute::ContentTypeTree;
    else if (name == "kMDItemContentModificationDate" || name == "kMDItemFSContentChangeDate")
      q->attribute = Attribute::ModificationDate;
    else return Fail();

    if (Eat("==")) q->op = Op::Equal;
    else if (Eat("!=")) q->op = Op::NotEqual;
    else if (Eat("<=")) q->op = Op::LessOrEqual;
    else if (Eat(">=")) q->op = Op::GreaterOrEqual;
    else if (Eat("<")) q->op = Op::Less;
    else if (Eat(">")) q->op = Op::Greater;
    else return Fail();

    Skip();
    if (q->attribute == Attribute::ModificationDate) {
      auto t = Time();
      if (!t) return Fail();
      q->value = *t;
      return q;
    }
    if (q->op != Op::Equal && q->op != Op::NotEqual) return Fail();
    auto p = Text();
    if (!p) return Fail();
    q->value = std::move(*p);
    return q;
  }

  std::optional<Pattern> Text() {
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return std::nullopt;
    const char quote = s_[pos_++];
    // The literal runs between the wildcards, as written.
    std::vector<std::string> runs(1);
    while (true) {
      if (pos_ >= s_.size()) return std::nullopt;
      const char c = s_[pos_++];
      if (c == quote) break;
      if (c == '\\') {
        if (pos_ >= s_.size()) return std::nullopt;
        runs.back() += s_[pos_++];
      } else if (c == '*') {
        runs.emplace_back();
      } else {
        runs.back() += c;
      }
    }
    Pattern p;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) {
      const char m = s_[pos_++];
      if (m == 'c') p.ignoreCase = true;
      else if (m == 'd') p.ignoreAccents = true;
      else return std::nullopt;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i > 0) {
        p.chars.push_back(U'*');
        p.star.push_back(true);
      }
      const std::u32string folded =
          Fold(detail::ToQString(runs[i]), p.ignoreCase, p.ignoreAccents);
      p.chars += folded;
      p.star.insert(p.star.end(), folded.size(), false);
    }
    return p;
  }

  std::optional<TimeValue> Time() {
    if (Eat("$time.now")) {
      TimeValue t{true, 0};
      if (!Eat("(")) return t;
      Skip();
      const std::size_t start = pos_;
      if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      const std::string number(s_.substr(start, pos_ - start));
      if (!number.empty() && number != "-" && number != "+") {
        try {
          t.seconds = std::stod(number);
        } catch (const std::exception&) {
          return std::nullopt;
        }
      }
      if (!Eat(")")) return std::nullopt;
      return t;
    }
    if (Eat("$time.iso(")) {
      const std::size_t close = s_.find(')', pos_);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view text = s_.substr(pos_, close - pos_);
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
      pos_ = close + 1;
      try {
        return TimeValue{false, DateTime::FromString(text).SecondsFrom1970()};
      } catch (const RuntimeException&) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

FileSearch::FileSearch(const std::string& query) : query_(Parser(query).Parse()) {}

FileSearch::~FileSearch() { Stop(); }

void FileSearch::SetSearchScope(const std::vector<Ref<FolderItem>>& folders) { scope_ = folders; }

bool FileSearch::Execute() {
  if (!query_ || executed_) return false;
  std::vector<std::string> roots;
  for (const Ref<FolderItem>& folder : scope_)
    if (folder) roots.push_back(folder->NativePath());
  if (roots.empty()) {
    const Ref<FolderItem> home = SpecialFolder::UserHome();
    if (!home) return false;
    roots.push_back(home->NativePath());
  }
  executed_ = true;
  const double now = DateTime::Now(TimeZone::GMT()).SecondsFrom1970();
  walker_ = CrashSignals::StartThread([this, roots = std::move(roots), now]() mutable { Walk(std::move(roots), now); });
  return true;
}

void FileSearch::Stop() {
  stop_ = true;
  if (walker_.joinable()) walker_.join();
  if (executed_) complete_ = true;
}

int64_t FileSearch::ResultCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int64_t>(results_.size());
}

std::string FileSearch::ResultPathAt(int64_t index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int64_t>(results_.size())) throw OutOfBoundsException();
  return results_[static_cast<std::size_t>(index)];
}

namespace {

// The names in the folder open at fd, sorted; nothing when it cannot be read.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  // The listing reads through a descriptor of its own, closed with it.
  const int listing = ::dup(fd);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

namespace detail {

FileSearchLookups& FileSearchLookupCounts() {
  static FileSearchLookups counts;
  return counts;
}

std::function<void(const std::string&)> gFileSearchBeforeOpeningFolder;

}  // namespace detail

void FileSearch::Walk(std::vector<std::string> roots, double now) {
  // Nothing may leave this thread; a fault ends the walk with what it found.
  try {
    std::optional<TypeTable> types;
    if (query_->AsksTypes()) types.emplace();
    for (const std::string& root : roots) {
      if (stop_) break;
      // The scope is the caller's, also when it is given through a link;
      // below it, nothing is followed.
      const FileDescriptor fd = FileDescriptor::Open(root, O_RDONLY | O_DIRECTORY);
      if (!fd) continue;  // unreadable, gone, or not a folder
      WalkFolder(fd, root, 1, now, types ? &*types : nullptr);
    }
  } catch (...) {
  }
  complete_ = true;
}

// Every step goes from the folder's own descriptor: an entry is looked at
// and opened by its name in the folder the walk holds open, and a folder is
// opened only as a folder and never through a link. A folder swapped for a
// link after it was looked at is then not opened at all, and one swapped
// while the walk is inside it no longer matters to the walk.
void FileSearch::WalkFolder(const FileDescriptor& folderFd, const std::string& folder, int depth, double now,
                            const TypeTable* types) {
  for (const std::string& name : NamesIn(folderFd.Get())) {
    if (stop_) return;
    Entry e;
    e.path = folder + (folder.ends_with('/') ? "" : "/") + name;
    e.name = name;
    e.types = types;
    struct stat st {};
    // The entry itself: a link is tested as a link and never followed.
    if (::fstatat(folderFd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    e.folder = S_ISDIR(st.st_mode);
    e.modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    if (query_->Test(e, now)) {
      std::lock_guard lock(mutex_);
      results_.push_back(e.path);
    }
    if (!e.folder || depth >= kMaxDepth) continue;
    if (detail::gFileSearchBeforeOpeningFolder) detail::gFileSearchBeforeOpeningFolder(e.path);
    const FileDescriptor child = folderFd.OpenAt(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!child) continue;  // unreadable, or no longer the folder it was
    WalkFolder(child, e.path, depth + 1, now, types);
  }
}

}  // namespace fw
