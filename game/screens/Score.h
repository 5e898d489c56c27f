#pragma once
// One result of play: points, the level reached, kills and captures per bug
// kind and the points of each boss that fell. The play screen keeps two, the
// whole game's and the stretch's since the last round-up; the high-score
// table keeps copies of the games that entered it.
//
// Boss points are recorded but never added to Points, which alone ranks a
// result. ToText and FromText are the stored form of one record in the
// preference "SavedScores". Made with fw::New. Main thread only.

#include "framework/base/Ref.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Veltane {

class Boss;

class Score final {
 public:
  Score() = default;
  Score(const Score&) = default;
  Score& operator=(const Score&) = default;

  // The player's name as typed; any characters.
  std::string Name;
  int64_t Points = 0;
  // The level reached; the play screen raises it as each level starts.
  int64_t Level = 0;

  // The bug kind's tally + 1, then Points + the kind's kill (capture) points
  // from the bug catalogue. A kind the catalogue does not know raises the
  // catalogue's error after the tally was counted; Points stays as it was.
  void AddKill(const std::string& bugName);
  void AddCapture(const std::string& bugName);
  // Records the boss's points under its name (a later boss of the same name
  // replaces the entry); Points does not change.
  void AddBoss(const fw::Ref<Boss>& boss);
  void AddBoss(const std::string& bossName, int64_t points);

  [[nodiscard]] int64_t Kills(const std::string& bugName) const;
  [[nodiscard]] int64_t Captures(const std::string& bugName) const;
  [[nodiscard]] int64_t TotalKills() const;
  [[nodiscard]] int64_t TotalCaptures() const;
  // Boss names in the order they were first recorded.
  [[nodiscard]] std::vector<std::string> Bosses() const;
  [[nodiscard]] int64_t BossPoints(const std::string& bossName) const;

  // Whether the high-score table would take this result now.
  [[nodiscard]] bool IsHighScore() const;
  // By Points alone: -1, 0 or 1.
  [[nodiscard]] int Operator_Compare(const Score& other) const;

  // The stored text: Base64 of name (Base64), points, level and the three
  // tallies, joined by "|".
  [[nodiscard]] std::string ToText() const;
  // Fills this record from a stored text. fw::OutOfBoundsException for a
  // text of fewer than six fields or a tally that ends in an item without
  // ":"; what was read before the damage stays in the record. A "|", ","
  // or ":" inside a boss name does not break the record.
  void FromText(const std::string& text);

  [[nodiscard]] fw::Ref<Score> Copy() const;

 private:
  using Tally = std::vector<std::pair<std::string, int64_t>>;
  static int64_t Lookup(const Tally& tally, const std::string& name);
  static void Raise(Tally& tally, const std::string& name, int64_t by);
  static void Put(Tally& tally, const std::string& name, int64_t value);
  static std::string Write(const Tally& tally);
  static Tally Read(const std::string& field);

  Tally kills;
  Tally captures;
  Tally bosses;
};

}  // namespace Veltane
