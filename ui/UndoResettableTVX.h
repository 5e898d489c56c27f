#pragma once
// An edit control with an undo history of its own that a window or form can
// restart (the undo fields and the combo box with undo implement it): after
// the reset, undo cannot go back past the text the control shows now.

class UndoResettableTVX {
 public:
  virtual ~UndoResettableTVX() = default;
  virtual void ResetUndoHistory() = 0;
};
