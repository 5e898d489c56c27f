#pragma once
// The high-score table: the ten best results, best first, kept in the
// preference "SavedScores" and painted on the high-score screen. Among equal
// points the result added earlier stands higher.
//
// The table keeps its own copy of every result it takes, so whatever
// happens to a game's score after it entered changes no stored entry. It
// remembers which score each entry was copied from (weakly), so a game can
// still ask whether its result is in the table. Main thread only.

#include "game/screens/Score.h"

#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace RBGL {
class RBGLGraphics;
}

namespace Veltane::Scores {

// A copy of the score enters before the first entry with fewer points (so
// after the entries with as many), an eleventh entry drops out, and the
// table is saved. A score that beats no entry enters at the end only while
// the table has fewer than ten entries; otherwise nothing changes and
// nothing is saved. True when it entered.
bool Add(const fw::Ref<Score>& score);
// Empties the table and saves it (the preference key goes away).
void Clear();
// Paints the table into g: white "Veltane Sans" at size 16, one row per
// entry, a name too wide for its column cut to it and ended with "...".
void Draw(const fw::Ref<RBGL::RBGLGraphics>& g);
// At least 1 point, and the table has fewer than ten entries or the score
// has more points than its last entry.
[[nodiscard]] bool IsHighScore(const Score& score);
// Whether an entry of the table was copied from this very score object.
[[nodiscard]] bool Holds(const Score& score);
// Replaces the table by the ten best stored records, best first (equal
// points in their stored order). A damaged record is skipped and logged;
// the store is not written, so its text stays as it was until the table is
// next saved. Never raises for damaged content.
void Load();
// Writes the table to "SavedScores".
void Save();

[[nodiscard]] int64_t Count();
// The entry at index (0 the best); fw::OutOfBoundsException outside.
[[nodiscard]] const Score& Entry(int64_t index);

}  // namespace Veltane::Scores
