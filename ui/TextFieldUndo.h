#pragma once
// The library's single-line edit field with an undo history of its own:
// every change of its text is recorded as a whole-text state, up to 21, and
// Undo (Edit menu, the undo shortcut, the context menu) steps back one state
// at a time. Line endings are taken off the end of its text as they arrive;
// number and currency modes filter typed keys and bring the text into
// normal form when the field loses the focus; a link-mode field opens its
// text as an address on a Ctrl-press.
//
// Set handlers on Events.<Name>; the field opens when first shown (or
// RaiseOpen), which starts its history.

#include "framework/base/Event.h"
#include "framework/controls/LineEdit.h"
#include "framework/controls/MenuItem.h"

#include "ui/UndoFieldSupport.h"
#include "ui/UndoResettableTVX.h"

#include <string>
#include <vector>

class TextFieldUndo : public fw::LineEdit, public UndoResettableTVX, public fw::MenuTarget {
 public:
  TextFieldUndo();
  ~TextFieldUndo() override;

  bool CaptureEnterKey = false;
  bool CurrencyField = false;
  bool HasFocus = false;
  double LastMouseDownTicks = 0;
  bool NumberField = false;
  bool NumberFieldAllowDecimal = false;
  bool NumberFieldAllowEmpty = false;
  bool NumberFieldAllowFirstPlus = false;
  bool NumberFieldAllowNegative = false;
  bool URLField = false;

  virtual void ValidateFieldTVX();
  [[nodiscard]] std::string LastText() const { return sLastText; }
  void SetPassword1(bool value);
  [[nodiscard]] bool Password1() const { return Password(); }
  virtual void ResetHistory();
  void ResetUndoHistory() override { ResetHistory(); }
  virtual void StyleReplace(const std::string& find, const std::string& replacement);
  virtual void StyleReplaceAll(const std::string& find, const std::string& replacement);

  bool MenuAction(std::string_view name) override;
  void EnableMenuItems() override;
  void CreatePopup(const fw::Ref<fw::MenuItem>& base);
  bool ContextualMenuAction(const fw::Ref<fw::MenuItem>& item);

  [[nodiscard]] const std::vector<std::string>& UndoStates() const noexcept { return undoString; }
  [[nodiscard]] bool CanUndo() const { return !ReadOnly() && undoString.size() >= 2; }

  struct EventSet {
    fw::Event<void()> TextChange;
    fw::Event<void()> Action;
    fw::Event<void(int x, int y)> DoubleClick;
    fw::Event<void()> GotFocus;
    fw::Event<bool(const std::string& key)> KeyDown;
    fw::Event<void()> LostFocus;
    fw::Event<void()> EnableMenuItems;
    fw::Event<bool(int x, int y)> MouseDown;
    fw::Event<void()> Open;
  } Events;

 private:
  void HandleOpen();
  void HandleTextChange();
  bool HandleKeyDown(const std::string& key);
  bool HandleMouseDown(int x, int y);
  void HandleMouseUp();
  void HandleLostFocus();
  void UndoAction();
  void HandleMenuAction(const std::string& command);
  void Record();

  std::string sLastText;
  bool Undoing = false;
  std::vector<std::string> undoString;
  bool stripping_ = false;
};
