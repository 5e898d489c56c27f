#pragma once
// The small modal window in which a player whose result earned a place in
// the high-score table types a name: "Add Me!" (the default button) writes
// the name, exactly as typed, into the score object itself and hands the
// score to the table; "Cancel" closes it and adds nothing. The window knows
// none of the table's rules; its openers ask Score::IsHighScore first.
//
// Only one such window is open at a time: AskModal does nothing while one is.
// Main thread only.

#include "framework/Ref.h"

namespace Veltane {

class Score;

namespace NewHighScore {

// Opens a new window for the score and returns when it has closed. False
// (and no window) while another new-high-score window is open.
bool AskModal(const fw::Ref<Score>& score);
// Whether a new-high-score window is open now.
[[nodiscard]] bool IsOpen();

}  // namespace NewHighScore
}  // namespace Veltane
