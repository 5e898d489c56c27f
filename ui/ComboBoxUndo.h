#pragma once
// The library's combo box with an undo history of its own: whole texts,
// oldest first, a new one for every change of the text (exact comparison:
// a change of letter case is a change), with no limit. Its contextual menu
// offers Undo (one step back), Cut, Copy, Paste, Delete, Select All and the
// Speech items, each enabled only when it applies (speech only when the
// desktop has a voice). A change that reached it without a notice is
// recorded at the next focus loss or ForceCheckTextChanged.
//
// Set handlers on its events (GotFocus, LostFocus, MouseDown, TextChanged,
// KeyDown, Open); each comes after the box's own work.

#include "framework/controls/ComboBox.h"
#include "framework/base/Event.h"
#include "framework/controls/MenuItem.h"
#include "framework/base/Variant.h"

#include "ui/UndoResettableTVX.h"

#include <string>
#include <vector>

class ComboBoxUndo : public fw::ComboBox, public UndoResettableTVX {
 public:
  ComboBoxUndo();

  // Restarts the history from the current text.
  virtual void ResetHistory();
  // Records a change that came without a notice and raises the TextChanged
  // that was missed.
  virtual void ForceCheckTextChanged();
  virtual void AddRowWithTagTVX(const std::string& text, const fw::Variant& tag);
  void ResetUndoHistory() override {
    ResetHistory();
    ForceCheckTextChanged();
  }

  [[nodiscard]] const std::vector<std::string>& UndoStates() const noexcept { return undoString; }
  [[nodiscard]] const std::string& LastChangedText() const noexcept { return LastChangedText_; }
  [[nodiscard]] bool HasFocus() const noexcept { return mHasFocus; }

  // The contextual menu's entries appended to a menu, and a chosen entry
  // carried out (by its caption).
  void PopulateBase(const fw::Ref<fw::MenuItem>& menu);
  void HandleItem(const fw::Ref<fw::MenuItem>& item);

  fw::Event<void()> LostFocus;
  fw::Event<void()> GotFocus;
  fw::Event<bool(int x, int y)> MouseDown;
  fw::Event<void()> TextChanged;
  fw::Event<bool(const std::string& key)> KeyDown;
  fw::Event<void()> Open;

 private:
  void UndoAction();
  void ReplaceSelection(const std::string& with, bool selectInserted);

  std::vector<std::string> undoString;
  bool Undoing = false;
  bool mHasFocus = false;
  std::string LastChangedText_;
};
