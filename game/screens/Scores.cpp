#include "game/screens/Scores.h"
#include "game/screens/Scores_p.h"

#include "game/screens/Base64_p.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

#include "core/CorePreferences.h"
#include "core/UniversalExtension.h"

#include "framework/Exceptions.h"
#include "framework/System.h"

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

}  // namespace

bool Add(const fw::Ref<Score>& score) {
  std::vector<Row>& table = Table();
  Row entry{score->Copy(), fw::WeakRef<Score>(score)};
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (score->Operator_Compare(*table[i].score) > 0) {
      table.insert(table.begin() + static_cast<std::ptrdiff_t>(i), std::move(entry));
      // Only an eleventh entry goes: a longer table loaded from the store keeps
      // its length.
      if (table.size() == kTableSize + 1) table.pop_back();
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
  CorePreferences::SetPrefsValue(kKey, list.empty() ? std::string() : private_base64::Encode(list));
}

void Load() {
  std::vector<Row>& table = Table();
  table.clear();
  const std::string stored = CorePreferences::GetPrefsStrValue(kKey);
  const std::string list = private_base64::Decode(stored);
  if (list.empty()) return;
  std::string::size_type start = 0;
  int64_t index = 0;
  for (;;) {
    const auto at = list.find('|', start);
    const std::string piece = list.substr(start, at == std::string::npos ? std::string::npos : at - start);
    auto score = fw::New<Score>();
    try {
      score->FromText(piece);
    } catch (const std::exception& e) {
      // Losing the damaged tail is better than refusing to start; the clean
      // table goes back to the store so the damage is reported only once.
      fw::System::DebugLog("SavedScores: record " + std::to_string(index + 1) +
                           " is damaged; keeping the " + std::to_string(table.size()) +
                           " records before it (" + e.what() + ")");
      Save();
      return;
    }
    table.push_back(Row{score, nullptr});
    ++index;
    if (at == std::string::npos) return;
    start = at + 1;
  }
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
    texts.push_back({s.Name, 171.0, y});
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
