#pragma once
// The library's text area. Multi-line (the default) it uses the toolkit's
// own undo and find; single-line it is an entry field with an undo history
// of its own: every change of its text records a snapshot (text, styled
// form, paragraph alignments), up to 21, and Undo steps back one at a time.
// A single-line area takes line endings off the end of its text as they
// arrive and raises Action for each (and for Return and Enter).
//
// The mode is fixed when the area opens (first shown, or RaiseOpen). Set
// handlers on Events.<Name>; the toolkit area's own events are the class's.

#include "framework/base/Event.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/TextArea.h"

#include "ui/UndoFieldSupport.h"
#include "ui/UndoResettableTVX.h"

#include <cstdint>
#include <string>
#include <vector>

class TextAreaUndo : public fw::TextArea, public UndoResettableTVX, public fw::MenuTarget {
 public:
  TextAreaUndo();
  ~TextAreaUndo() override;

  bool DisableUndo = false;
  bool HasFocus = false;
  double LastMouseDownTicks = 0;
  bool NumberField = false;
  bool NumberFieldAllowNegative = false;
  bool NumberFieldAllowDecimal = false;
  bool NumberFieldAllowEmpty = false;
  bool CurrencyField = false;

  [[nodiscard]] bool KeepSelectionOnLosingFocus() const noexcept { return mKeepSelectionOnLosingFocus; }
  void SetKeepSelectionOnLosingFocus(bool value) { mKeepSelectionOnLosingFocus = value; }

  void AddText(const std::string& text) override;
  void Paste() override;
  void SetText(const std::string& text);
  // Bracket a batch of styled changes (the view repaints once at the end).
  void CocoaBeginEditingTVX();
  void CocoaEndEditingTVX();
  virtual void ValidateFieldTVX();
  [[nodiscard]] std::string LastText() const { return sLastText; }

  virtual void ResetHistory();
  void ResetUndoHistory() override { ResetHistory(); }
  [[nodiscard]] virtual std::vector<int64_t> ParaghraphAlignments() const;
  virtual void SetParaghraphAlignments(const std::vector<int64_t>& codes);
  virtual void SaveSelectionTVX();
  virtual void RestoreSelectionTVX();
  // Replaces the selection, then repairs the scroll bars.
  virtual void SetSelectedText(const std::string& text);
  [[nodiscard]] bool SelBold() const;
  void SetSelBold(bool value);
  [[nodiscard]] bool SelUnderline() const;
  void SetSelUnderline(bool value);
  [[nodiscard]] bool SelItalic() const;
  void SetSelItalic(bool value);
  [[nodiscard]] fw::TextAlignment SelAlignment() const;
  void SetSelAlignment(fw::TextAlignment value);
  virtual void StyleReplace(const std::string& find, const std::string& replacement);
  virtual void StyleReplaceAll(const std::string& find, const std::string& replacement);

  // The Edit menu while the area has the focus.
  bool MenuAction(std::string_view name) override;
  void EnableMenuItems() override;
  // The contextual edit menu (items tagged with their command), and the
  // command of a chosen item.
  void CreatePopup(const fw::Ref<fw::MenuItem>& base);
  bool ContextualMenuAction(const fw::Ref<fw::MenuItem>& item);

  // The texts of the own history, oldest first (for inspection).
  [[nodiscard]] const std::vector<std::string>& UndoStates() const noexcept { return UndoString; }
  [[nodiscard]] bool CanUndo() const;

  struct EventSet {
    fw::Event<void()> Action;
    fw::Event<void()> TextChange;
    fw::Event<void()> Open;
    fw::Event<bool(const std::string& key)> KeyDown;
    fw::Event<void()> GotFocus;
    fw::Event<void()> LostFocus;
    fw::Event<void()> EnableMenuItems;
    fw::Event<void(int x, int y)> DoubleClick;
    fw::Event<bool(int x, int y)> MouseDown;
  } Events;

 private:
  void HandleOpen();
  void HandleTextChange();
  bool HandleKeyDown(const std::string& key);
  bool HandleMouseDown(int x, int y);
  void HandleLostFocus();
  void UndoAction();
  void HandleMenuAction(const std::string& command);
  void FixScrollbars();
  void AppendSnapshot();
  void RecordChange();

  std::string sLastText;
  std::vector<std::string> UndoString;
  bool mKeepSelectionOnLosingFocus = false;
  std::vector<std::string> UndoStringParagraphAlignments;
  bool Undoing = false;
  int SavedSelLength = 0;
  std::vector<std::string> UndoStringBinary;
  int SavedSelStart = 0;
  // While line endings come off: the nested writes only record.
  bool stripping_ = false;
  int editBatch_ = 0;
};
