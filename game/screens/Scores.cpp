#include "game/screens/Scores.h"
#include "game/screens/Scores_p.h"

#include "game/screens/Base64_p.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

#include "core/CorePreferences.h"
#include "core/UniversalExtension.h"

#include "framework/base/Exceptions.h"
#include "framework/base/System.h"

#include <algorithm>
#include <exception>

namespace Veltane::Scores {

namespace {

constexpr const char* kKey = "SavedScores";
constexpr std::size_t kTableSize = 10;

struct Row {
  fw::Ref<Score> score;
  // The game's own score this row was copied from, while that lives.
  fw::WeakRef<Score> source;
};

std::vector<Row>& Table() {
  static std::vector<Row> table;
  return table;
}

constexpr double kNameLeft = 171.0;
// The name column ends before the widest level number the middle column
// shows.
constexpr double kNameWidth = 165.0;
// No glyph of the table's font is narrower than a pixel, so a longer name
// never fits; measuring stops there, whatever the stored name's length.
constexpr std::size_t kNameMeasured = 256;

// Ends a name that was cut, so the reader sees that it goes on. Three
// points: the table's font has no ellipsis sign.
constexpr const char* kCutMark = "...";

// The name whole when it fits the column; else the longest start of it,
// cut between characters, that fits with the cut mark after it.
std::string FitName(const std::string& name, const std::function<double(const std::string&)>& width) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= name.size() && ends.size() < kNameMeasured; ++i) {
    if (i == name.size() || (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) ends.push_back(i);
  }
  if (ends.size() < kNameMeasured && width(name) <= kNameWidth) return name;
  // ends[k] is the byte length of the first k + 1 characters.
  std::size_t fits = 0;
  std::size_t lo = 0, hi = ends.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (width(name.substr(0, ends[mid - 1]) + kCutMark) <= kNameWidth) {
      fits = mid;
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return (fits == 0 ? std::string() : name.substr(0, ends[fits - 1])) + kCutMark;
}

}  // namespace

bool Add(const fw::Ref<Score>& score) {
  std::vector<Row>& table = Table();
  Row entry{score->Copy(), fw::WeakRef<Score>(score)};
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (score->Operator_Compare(*table[i].score) > 0) {
      table.insert(table.begin() + static_cast<std::ptrdiff_t>(i), std::move(entry));
      if (table.size() > kTableSize) table.pop_back();
      Save();
      return true;
    }
  }
  if (table.size() < kTableSize) {
    table.push_back(std::move(entry));
    Save();
    return true;
  }
  return false;
}

void Clear() {
  Table().clear();
  Save();
}

bool IsHighScore(const Score& score) {
  if (score.Points < 1) return false;
  const std::vector<Row>& table = Table();
  if (table.size() < kTableSize) return true;
  return score.Operator_Compare(*table.back().score) > 0;
}

bool Holds(const Score& score) {
  for (const Row& row : Table()) {
    if (row.source.Value().get() == &score) return true;
  }
  return false;
}

void Save() {
  std::string list;
  const std::vector<Row>& table = Table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) list += '|';
    list += table[i].score->ToText();
  }
  // A store that cannot be written tells the player of the score, and keeps
  // it for a later write.
  const CorePreferences::SaveSubject subject("high score");
  CorePreferences::SetPrefsValue(kKey, list.empty() ? std::string() : private_base64::Encode(list));
}

void Load() {
  std::vector<Row>& table = Table();
  table.clear();
  const std::string list = private_base64::Decode(CorePreferences::GetPrefsStrValue(kKey));
  if (list.empty()) return;
  std::string::size_type start = 0;
  for (int64_t index = 1;; ++index) {
    const auto at = list.find('|', start);
    const std::string piece = list.substr(start, at == std::string::npos ? std::string::npos : at - start);
    auto score = fw::New<Score>();
    try {
      score->FromText(piece);
      table.push_back(Row{score, nullptr});
    } catch (const std::exception& e) {
      // One damaged record costs only itself. The store keeps its text until
      // the table is next saved for a reason of its own, so nothing is lost
      // by merely starting the game.
      fw::System::DebugLog("SavedScores: record " + std::to_string(index) + " is damaged and was skipped (" +
                           e.what() + ")");
    }
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // A table written elsewhere may be out of order or longer than the panel
  // holds; equal points keep their stored order.
  std::stable_sort(table.begin(), table.end(),
                   [](const Row& a, const Row& b) { return a.score->Operator_Compare(*b.score) > 0; });
  if (table.size() > kTableSize) table.resize(kTableSize);
}

int64_t Count() { return static_cast<int64_t>(Table().size()); }

const Score& Entry(int64_t index) {
  const std::vector<Row>& table = Table();
  if (index < 0 || index >= static_cast<int64_t>(table.size())) throw fw::OutOfBoundsException();
  return *table[static_cast<std::size_t>(index)].score;
}

std::vector<TextPlacement> private_Layout(const std::function<double(const std::string&)>& width) {
  std::vector<TextPlacement> texts;
  const std::vector<Row>& table = Table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Score& s = *table[i].score;
    const double y = 196.0 + 19.0 * static_cast<double>(i);
    const std::string level = UniversalExtension::Int2StrTVX(s.Level, false);
    const std::string kills = UniversalExtension::Int2StrTVX(s.TotalKills(), true);
    const std::string points = UniversalExtension::Int2StrTVX(s.Points, true);
    texts.push_back({FitName(s.Name, width), kNameLeft, y});
    texts.push_back({level, 373.0 - 0.5 * width(level), y});
    texts.push_back({kills, 525.0 - width(kills), y});
    texts.push_back({points, 634.0 - width(points), y});
  }
  return texts;
}

void Draw(const fw::Ref<RBGL::RBGLGraphics>& g) {
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  g->SetTextSize(16);
  g->SetBold(false);
  g->SetTextFont("Veltane Sans");
  for (const TextPlacement& t : private_Layout([&g](const std::string& text) { return g->StringWidth(text); })) {
    g->DrawString(t.text, t.x, t.y);
  }
}

}  // namespace Veltane::Scores
