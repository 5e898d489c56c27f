#pragma once
// A single-line edit field that reports like the framework's text controls:
// KeyDown before a typed key takes effect (True consumes it), the focus, the
// mouse (a press answered True is claimed: the field does nothing of its own
// with it and MouseUp reports the release), and TextChange at once, before a
// setter returns, for changes by code as for typing. The field keeps its
// text exactly as set (a line ending written by code stays in Value).
//
// OwnUndo hands the undo command to the owner, as fw::TextArea does.
// SelChange follows every change of the selection or caret, by code or user.
// AllowTabs brings Tab to KeyDown (unconsumed, it still moves the focus).
// CodeOnlyText leaves the text to the owner's code: the toolkit's own edits
// (cut, paste, delete, undo and redo by shortcut or context menu, drops, keys
// the owner does not consume) change nothing, while copying still works.

#include "framework/base/Color.h"
#include "framework/controls/Control.h"
#include "framework/base/Event.h"

#include <memory>
#include <string>

namespace fw {

class LineEdit : public Control {
 public:
  LineEdit();
  ~LineEdit() override;

  [[nodiscard]] std::string Value() const;
  void SetValue(const std::string& text);
  [[nodiscard]] int Length() const;
  [[nodiscard]] int SelectionStart() const;
  void SetSelectionStart(int pos);
  [[nodiscard]] int SelectionLength() const;
  void SetSelectionLength(int length);
  [[nodiscard]] std::string SelectedText() const;
  void SetSelectedText(const std::string& text);
  void SelectAll();
  [[nodiscard]] int ScrollPositionX() const noexcept { return scrollX_; }
  void SetScrollPositionX(int value);

  [[nodiscard]] bool ReadOnly() const;
  void SetReadOnly(bool value);
  [[nodiscard]] bool Password() const;
  void SetPassword(bool value);
  // What typing and pasting may put in: at most this many characters (0 for
  // no limit), and only the digits 0 to 9 when digitsOnly. Text set from
  // code is taken as it is.
  void SetMaximumLength(int length);
  void SetDigitsOnly(bool digitsOnly);
  [[nodiscard]] bool AllowFocusRing() const;
  void SetAllowFocusRing(bool value);
  // The grey text shown while the field is empty (a hint of what goes in).
  [[nodiscard]] std::string Hint() const;
  void SetHint(const std::string& hint);
  [[nodiscard]] Color TextColor() const noexcept { return textColor_; }
  void SetTextColor(Color color);
  [[nodiscard]] bool Underline() const noexcept { return underline_; }
  void SetUnderline(bool value);
  // The character offset nearest to a point of the control.
  [[nodiscard]] int CharacterPosition(double x, double y) const;
  [[nodiscard]] bool AllowTabs() const noexcept { return allowTabs_; }
  void SetAllowTabs(bool value) { allowTabs_ = value; }
  enum class Alignment { Left, Center, Right };
  [[nodiscard]] Alignment TextAlignment() const;
  void SetTextAlignment(Alignment alignment);
  [[nodiscard]] bool CodeOnlyText() const noexcept { return codeOnly_; }
  void SetCodeOnlyText(bool value);

  void SetOwnUndo(bool value) { ownUndo_ = value; }
  [[nodiscard]] bool OwnUndo() const noexcept { return ownUndo_; }
  // The standard context menu's entry of that toolkit name ("edit-undo",
  // "edit-cut", ...): whether it is enabled, and, when asked, chooses it.
  bool ContextMenuEntry(const std::string& name, bool trigger);

  void SetFocus();
  void RaiseOpen();

  Event<void()> Open;
  Event<void()> TextChange;
  Event<bool(const std::string& key)> KeyDown;
  Event<void()> GotFocus;
  Event<void()> LostFocus;
  Event<bool(int x, int y)> MouseDown;
  Event<void(int x, int y)> MouseUp;
  Event<void()> UndoCommand;
  Event<bool()> CanUndoCommand;
  Event<void()> SelChange;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool ownUndo_ = false;
  int scrollX_ = 0;
  Color textColor_ = Color::RGB(0, 0, 0);
  bool underline_ = false;
  bool allowTabs_ = false;
  bool codeOnly_ = false;
};

}  // namespace fw
