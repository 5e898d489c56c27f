/*
 * Parses a query text into a tree of tests, then walks folders on a separate thread and keeps the
 * paths of the entries that pass. The constructor parses, Execute starts the one walk a search may
 * make, and Walk hands each root to the recursive WalkFolder. The scope has to be set before
 * Execute, which copies its paths for the thread. The walker and the readers share results_ under
 * mutex_, and stop_ asks the walker to end early.
 */
#include "framework/FileSearch.h"

#include "framework/CrashSignals.h"
#include "framework/DateTime.h"
#include "framework/Exceptions.h"
#include "framework/FolderItem.h"
#include "framework/StandardFolders.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

namespace fw {

namespace {

// Bounds the recursion. A root's own entries are at depth 1; entries at depth 32 are still tested,
// but folders among them are not entered.
constexpr int kMaxDepth = 32;

enum class Attribute { Name, DisplayName, ContentType, ContentTypeTree, ModificationDate };
enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// A text to match: folded characters, each either itself or a wildcard.
struct Pattern {
  std::u32string chars;
  // Runs parallel to chars and must keep the same length. It tells a wildcard from a literal star,
  // since both are stored as '*' in chars.
  std::vector<bool> star;
  bool ignoreCase = false;
  bool ignoreAccents = false;
};

// $time.now(offset) or a fixed instant, in seconds since 1970.
struct TimeValue {
  bool relative = false;
  double seconds = 0;
};

// The entry being tested, as far as the query needs it.
struct Entry {
  std::string path;
  std::string name;
  bool folder = false;
  double modified = 0;
};

// Decomposing first splits an accented letter into its base and its marks, so dropping the marks
// leaves the plain letter. UTF-32 then gives one element per code point, which Glob can step
// through.
std::u32string Fold(const QString& text, bool ignoreCase, bool ignoreAccents) {
  QString t = text;
  if (ignoreAccents) {
    t = t.normalized(QString::NormalizationForm_D);
    t.removeIf([](QChar c) { return c.isMark(); });
  }
  if (ignoreCase) t = t.toCaseFolded();
  return t.toStdU32String();
}

// Matches the whole text, not a part of it. On a mismatch it returns to the latest star and lets
// that take one more character. For *.txt against a.txt.txt, the first .txt leaves text over, so
// the star grows to a.txt and the last .txt matches.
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

// The common type identifiers a query may name, and the MIME types they stand for.
struct Identifier {
  const char* identifier;
  const char* mime;
};
constexpr Identifier kIdentifiers[] = {
    {"public.plain-text", "text/plain"},   {"public.html", "text/html"},
    {"public.xml", "application/xml"},     {"public.json", "application/json"},
    {"public.jpeg", "image/jpeg"},         {"public.png", "image/png"},
    {"public.folder", "inode/directory"},  {"public.zip-archive", "application/zip"},
    {"public.mp3", "audio/mpeg"},          {"public.rtf", "text/rtf"},
};

// The names an entry's type goes by: its MIME type and the identifier for
// it; in the tree also every type it is a kind of, and the broad kinds.
std::vector<QString> TypeNames(const Entry& e, bool tree) {
  static const QMimeDatabase db;
  std::vector<QString> mimes;
  if (e.folder) {
    mimes.push_back("inode/directory");
  } else {
    // The type comes from the name alone; the file is not opened. With several candidates the
    // first is used, and an unknown name counts as plain bytes.
    const QList<QMimeType> types = db.mimeTypesForFileName(QString::fromStdString(e.name));
    const QMimeType type = types.isEmpty() ? db.mimeTypeForName("application/octet-stream") : types.first();
    mimes.push_back(type.name());
    if (tree)
      for (const QString& parent : type.allAncestors()) mimes.push_back(parent);
  }
  std::vector<QString> names = mimes;
  for (const QString& mime : mimes) {
    for (const Identifier& id : kIdentifiers)
      if (mime == QLatin1String(id.mime)) names.push_back(id.identifier);
    // photo.png goes by image/png and public.png here; the tree adds public.image, public.data and
    // public.item, among others.
    if (!tree) continue;
    if (mime == "text/plain") names.push_back("public.text");
    if (mime.startsWith("image/")) names.push_back("public.image");
    if (mime.startsWith("audio/")) names.push_back("public.audio");
    if (mime.startsWith("video/")) names.push_back("public.movie");
  }
  if (tree) names.push_back(e.folder ? "public.folder" : "public.data");
  if (tree) names.push_back("public.item");
  return names;
}

}  // namespace

// A node of the parsed query. Or and And use only children; Compare uses attribute, op and value.
// A date attribute must hold a TimeValue and the others a Pattern, because Test reads the variant
// with std::get, which throws on the wrong one.
struct FileSearch::Query {
  enum class Kind { Or, And, Compare } kind = Kind::Compare;
  std::vector<std::unique_ptr<Query>> children;
  Attribute attribute = Attribute::Name;
  Op op = Op::Equal;
  std::variant<Pattern, TimeValue> value;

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
      // With now at 1000000, $time.now(-86400) gives 913600, so "greater" selects what changed
      // within the last day.
      const double when = t.relative ? now + t.seconds : t.seconds;
      switch (op) {
        // Equality is by whole seconds, since file times carry fractions: 100.7 equals 100.2.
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
      found = Matches(p, QString::fromUtf8(e.name.data(), qsizetype(e.name.size())));
    } else {
      for (const QString& name : TypeNames(e, attribute == Attribute::ContentTypeTree))
        if ((found = Matches(p, name))) break;
    }
    // Negated after all names were tried: "not equal" means that no name of the type matches, not
    // that one of them differs.
    return op == Op::Equal ? found : !found;
  }
};

namespace {

using Query = FileSearch::Query;

// A recursive-descent reader of the query text; any fault leaves `ok` false.
class Parser {
 public:
  // Keeps a view, so the text must outlive the parser.
  explicit Parser(std::string_view text) : s_(text) {}

  std::unique_ptr<Query> Parse() {
    auto q = Or(0);
    Skip();
    // Text left over after a complete expression makes the whole query invalid. Blank text fails
    // earlier, for want of an attribute name.
    if (!ok_ || pos_ != s_.size()) return nullptr;
    return q;
  }

 private:
  // Deep nesting is no query a program writes; it only costs stack.
  static constexpr int kMaxNesting = 64;

  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // On a mismatch only white space has been passed, so callers can try one token after another at
  // the same place.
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
    // A single part is returned as it is, so a lone comparison gets no Or and And nodes around it.
    if (parts.size() == 1) return std::move(parts.front());
    auto q = std::make_unique<Query>();
    q->kind = kind;
    q->children = std::move(parts);
    return q;
  }

  // Or reads its parts through And, which makes && bind tighter: a || b && c is read as a || (b &&
  // c).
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
      // The depth counts the parentheses already open: 64 nested ones pass and the 65th fails.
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

    // The two-character operators come before "<" and ">". Otherwise "<=" would be taken as "<"
    // and leave "=" where the value should start.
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
    // Order comparisons exist for dates only; a text can just match or not.
    if (q->op != Op::Equal && q->op != Op::NotEqual) return Fail();
    auto p = Text();
    if (!p) return Fail();
    q->value = std::move(*p);
    return q;
  }

  // Reads a quoted text and the letters after it. "a*b"c gives the runs a and b, then the
  // characters a, *, b with only the middle one marked as a wildcard, and case ignored.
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
        // The escaped character is taken literally: \* is a star to be found in the name, and an
        // escaped quote does not end the text.
        runs.back() += s_[pos_++];
      } else if (c == '*') {
        runs.emplace_back();
      } else {
        runs.back() += c;
      }
    }
    Pattern p;
    // The modifiers follow the closing quote but decide how the text is folded, which is why the
    // runs are kept raw until here.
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
      // Folded with the same flags that Matches applies to the entry's text; otherwise the two
      // could not be compared.
      const std::u32string folded =
          Fold(QString::fromUtf8(runs[i].data(), qsizetype(runs[i].size())), p.ignoreCase, p.ignoreAccents);
      p.chars += folded;
      // Counted after folding, which can change the length of a run.
      p.star.insert(p.star.end(), folded.size(), false);
    }
    return p;
  }

  std::optional<TimeValue> Time() {
    if (Eat("$time.now")) {
      TimeValue t{true, 0};
      // Without parentheses the value is now itself; empty parentheses or a bare sign also mean an
      // offset of 0.
      if (!Eat("(")) return t;
      Skip();
      const std::size_t start = pos_;
      if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      const std::string number(s_.substr(start, pos_ - start));
      if (!number.empty() && number != "-" && number != "+") {
        try {
          // Throws when the digits exceed the range of a double, which makes the query invalid.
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

// A faulty query leaves query_ null, and Execute then refuses to run.
FileSearch::FileSearch(const std::string& query) : query_(Parser(query).Parse()) {}

// The walker uses this object's members, so it has to end before they are destroyed.
FileSearch::~FileSearch() { Stop(); }

void FileSearch::SetSearchScope(const std::vector<Ref<FolderItem>>& folders) { scope_ = folders; }

bool FileSearch::Execute() {
  if (!query_ || executed_) return false;
  std::vector<std::string> roots;
  // Null folders are skipped; if none remain, the search falls back to the user's home.
  for (const Ref<FolderItem>& folder : scope_)
    if (folder) roots.push_back(folder->NativePath());
  if (roots.empty()) {
    const Ref<FolderItem> home = SpecialFolder::UserHome();
    if (!home) return false;
    roots.push_back(home->NativePath());
  }
  executed_ = true;
  // Taken once, so every entry is measured against the same moment however long the walk lasts.
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The thread owns its list of paths and never touches scope_ or its folder objects.
  walker_ = CrashSignals::StartThread([this, roots = std::move(roots), now]() mutable { Walk(std::move(roots), now); });
  return true;
}

void FileSearch::Stop() {
  // Set before the join, which would otherwise wait for the full walk. A later call finds nothing
  // to join, so the destructor can follow an explicit Stop.
  stop_ = true;
  if (walker_.joinable()) walker_.join();
  if (executed_) complete_ = true;
}

int64_t FileSearch::ResultCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int64_t>(results_.size());
}

// Returns a copy, because the walker may append and move the stored strings once the lock is
// released. Results are only ever appended, so an index below an earlier ResultCount stays valid.
std::string FileSearch::ResultPathAt(int64_t index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int64_t>(results_.size())) throw OutOfBoundsException();
  return results_[static_cast<std::size_t>(index)];
}

void FileSearch::Walk(std::vector<std::string> roots, double now) {
  // Nothing may leave this thread; a fault ends the walk with what it found.
  try {
    for (const std::string& root : roots) {
      if (stop_) break;
      // The root itself is not tested, only what lies below it.
      WalkFolder(root, 1, now);
    }
  } catch (...) {
  }
  // Outside the try block, so a walk ended by an exception still reports that it is complete.
  complete_ = true;
}

void FileSearch::WalkFolder(const std::string& folder, int depth, double now) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) return;  // unreadable, gone, or not a folder
  std::vector<std::string> names;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (stop_) return;
    names.push_back(it->path().filename().string());
  }
  // Directory order is arbitrary; sorting by bytes makes the order of results repeatable.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (stop_) return;
    Entry e;
    // Avoids a doubled slash: the root "/" and "etc" give "/etc".
    e.path = folder + (folder.ends_with('/') ? "" : "/") + name;
    e.name = name;
    struct stat st {};
    // The entry itself: a link is tested as a link and never followed.
    if (::lstat(e.path.c_str(), &st) != 0) continue;
    // False for a link to a folder, so links cannot lead the walk in circles.
    e.folder = S_ISDIR(st.st_mode);
    e.modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    if (query_->Test(e, now)) {
      // Held for the append alone, so readers do not wait on disk access.
      std::lock_guard lock(mutex_);
      results_.push_back(e.path);
    }
    // A folder is entered whether or not it matched, and its own path comes before those of its
    // contents.
    if (e.folder && depth < kMaxDepth) WalkFolder(e.path, depth + 1, now);
  }
}

}  // namespace fw
