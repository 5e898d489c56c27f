#pragma once
// The small modal window in which a player whose result earned a place in
// the high-score table types a name: "Add Me!" (the default button) writes
// the name, exactly as typed, into the score object itself and hands the
// score to the table; "Cancel" closes it and adds nothing. The window knows
// none of the table's rules; its openers ask Score::IsHighScore first.
//
// Only one such window is open at a time: NewHighScore::AskModal does
// nothing while one is. Main thread only.

#include "ui/TextAreaUndo.h"
#include "ui/WindowTVX.h"

#include "framework/base/Ref.h"

namespace fw {
class Label;
class PushButton;
}  // namespace fw

namespace Veltane {

class Score;

class wndNewHighScore final : public WindowTVX {
 public:
  // Hidden; the opener sets s and shows it.
  wndNewHighScore();
  ~wndNewHighScore() override;

  // The result that receives the name.
  fw::Ref<Score> s;

  [[nodiscard]] fw::Ref<fw::Label> lblInfo() const;
  [[nodiscard]] fw::Ref<TextAreaUndo> txtName() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnCancel() const;
  [[nodiscard]] fw::Ref<fw::PushButton> btnAddMe() const;

  void btnCancel_Action();
  void btnAddMe_Action();

 private:
  void Layout();
  void CreateControls();
};

namespace NewHighScore {

// Opens a new window for the score and returns when it has closed. False
// (and no window) while another new-high-score window is open.
bool AskModal(const fw::Ref<Score>& score);
// The window open now, or nil.
[[nodiscard]] fw::Ref<wndNewHighScore> Current();
[[nodiscard]] inline bool IsOpen() { return static_cast<bool>(Current()); }

}  // namespace NewHighScore
}  // namespace Veltane
