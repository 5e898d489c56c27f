#pragma once
// A text area: editable text, multi-line with scroll bars, or single-line
// (no wrapping, no scroll bars) as an entry field. Optionally styled (bold,
// italic, underline, paragraph alignment), with its styled form as text.
//
// The area keeps its text exactly as it was set: a line ending written by
// code stays in Value until someone takes it off, whatever the view shows.
// Setting the value from code raises TextChange before the setter returns,
// as typing does, so a TextChange handler may write the value again (the
// nested change is raised inside the outer one).
//
// OwnUndo hands the undo command to the owner: the toolkit keeps no undo
// stack; the undo shortcut and the context menu's Undo entry raise
// UndoCommand, and the entry is enabled by CanUndoCommand.

#include "framework/controls/Control.h"
#include "framework/base/Event.h"

#include <memory>
#include <string>

namespace fw {

enum class TextAlignment { Default = 0, Left = 1, Center = 2, Right = 3 };

class TextArea : public Control {
 public:
  TextArea();
  ~TextArea() override;

  [[nodiscard]] bool MultiLine() const noexcept { return multiLine_; }
  void SetMultiLine(bool value);
  [[nodiscard]] bool ReadOnly() const;
  void SetReadOnly(bool value);
  [[nodiscard]] bool AllowStyledText() const noexcept { return styled_; }
  void SetAllowStyledText(bool value);
  [[nodiscard]] bool HasVerticalScrollbar() const;
  void SetHasVerticalScrollbar(bool value);
  [[nodiscard]] bool HasHorizontalScrollbar() const;
  void SetHasHorizontalScrollbar(bool value);

  [[nodiscard]] std::string Value() const;
  void SetValue(const std::string& text);
  // Characters (UTF-16 units) from the start.
  [[nodiscard]] int Length() const;
  [[nodiscard]] int SelectionStart() const;
  void SetSelectionStart(int pos);  // caret there, nothing selected
  [[nodiscard]] int SelectionLength() const;
  void SetSelectionLength(int length);
  [[nodiscard]] std::string SelectedText() const;
  // Replaces the selection (TextChange follows at once).
  void SetSelectedText(const std::string& text);
  void SelectAll();
  virtual void AddText(const std::string& text);
  virtual void Paste();
  void Copy();
  void Cut();
  void Delete();

  [[nodiscard]] int VerticalScrollPosition() const;
  void SetVerticalScrollPosition(int value);

  // The whole styled text as one text (rich-text markup); setting it
  // replaces text and styles.
  [[nodiscard]] std::string StyledData() const;
  void SetStyledData(const std::string& data);
  [[nodiscard]] int ParagraphCount() const;
  [[nodiscard]] TextAlignment ParagraphAlignment(int index) const;
  void SetParagraphAlignment(int index, TextAlignment alignment);
  [[nodiscard]] bool SelectionBold() const;
  void SetSelectionBold(bool value);
  [[nodiscard]] bool SelectionItalic() const;
  void SetSelectionItalic(bool value);
  [[nodiscard]] bool SelectionUnderline() const;
  void SetSelectionUnderline(bool value);
  [[nodiscard]] TextAlignment SelectionAlignment() const;
  void SetSelectionAlignment(TextAlignment value);

  // The toolkit's own undo (multi-line areas).
  void SetNativeUndo(bool enabled);
  [[nodiscard]] bool NativeCanUndo() const;
  void NativeUndo();
  [[nodiscard]] std::string NativeUndoTitle() const;
  // Find: asks the user for a text (action 1), then finds it forward (2)
  // or backward (3). The asking goes through FindPrompt when it is set.
  void FindAction(int action);
  Event<std::string()> FindPrompt;

  void SetOwnUndo(bool value);
  [[nodiscard]] bool OwnUndo() const noexcept { return ownUndo_; }

  void SetFocus();
  [[nodiscard]] bool Focused() const;

  // Raises Open now unless it was raised already; otherwise it comes when
  // the area is first shown.
  void RaiseOpen();

  // The standard context menu's entry of that toolkit name ("edit-undo",
  // "edit-cut", ...): whether it is enabled, and, when asked, chooses it.
  bool ContextMenuEntry(const std::string& name, bool trigger);

  Event<void()> Open;
  Event<void()> TextChange;
  // The typed character ("\r" Return, "\x03" Enter, "\b" Backspace, "\t"
  // Tab, "\x7f" Delete); True consumes it.
  Event<bool(const std::string& key)> KeyDown;
  Event<void()> GotFocus;
  Event<void()> LostFocus;
  // True claims the press: the area does nothing of its own with it and
  // MouseUp reports the release.
  Event<bool(int x, int y)> MouseDown;
  Event<void(int x, int y)> MouseUp;
  Event<void()> UndoCommand;
  Event<bool()> CanUndoCommand;

  struct Impl;

 private:
  friend struct Impl;
  std::unique_ptr<Impl> impl_;
  bool multiLine_ = true;
  bool styled_ = false;
  bool ownUndo_ = false;
};

}  // namespace fw
