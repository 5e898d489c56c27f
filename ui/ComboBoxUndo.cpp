/*
 * Keeps the texts the box has held in undoString, whose last entry stands for the current text,
 * and steps back through them. Changes enter through the framework's TextChanged or through
 * ForceCheckTextChanged, both of which compare with LastChangedText_ so that one change is not
 * recorded twice. The Undoing flag keeps a text put back by undo from being recorded as a new one.
 * Menu commands edit through SetValue, like any other change from code.
 */
#include "ui/ComboBoxUndo.h"

#include "framework/controls/Clipboard.h"
#include "framework/base/Text.h"

#include "ui/ExtensionMenu.h"
#include "ui/UndoFieldSteps.h"
#include "ui/UndoFieldSupport.h"

ComboBoxUndo::ComboBoxUndo() {
  LastChangedText_ = Value();
  ResetHistory();
  fw::ComboBox::GotFocus = [this] {
    mHasFocus = true;
    GotFocus();
  };
  fw::ComboBox::LostFocus = [this] {
    mHasFocus = false;
    // Runs before the LostFocus handlers, so they find the history up to date.
    ForceCheckTextChanged();
    LostFocus();
  };
  fw::ComboBox::KeyDown = [this](const std::string& key) { return KeyDown(key); };
  fw::ComboBox::Open = [this] { Open(); };
  fw::ComboBox::TextChanged = [this] {
    // Every notified change is a state of its own, unless it is the undo
    // putting an earlier one back.
    if (!Undoing && Value() != LastChangedText_) undoString.push_back(Value());
    LastChangedText_ = Value();
    TextChanged();
  };
  fw::ComboBox::MouseDown = [this](int x, int y) {
    if (!mHasFocus) SetFocus();
    // A contextual click goes on to the framework, whose contextual-menu
    // events build and handle the one menu.
    if (IsContextualClick()) return false;
    return MouseDown(x, y);
  };
  fw::ComboBox::ConstructContextualMenu = [this](const fw::Ref<fw::MenuItem>& menu, int, int) {
    PopulateBase(menu);
    return true;
  };
  fw::ComboBox::ContextualMenuAction = [this](const fw::Ref<fw::MenuItem>& item) {
    HandleItem(item);
    return true;
  };
}

void ComboBoxUndo::ResetHistory() {
  undoString.clear();
  undoString.push_back(Value());
}

void ComboBoxUndo::ForceCheckTextChanged() {
  if (Value() == LastChangedText_) return;
  if (!Undoing) undoString.push_back(Value());
  // Updated before the event, so a handler that calls this method again returns at once instead of
  // recording the text twice.
  LastChangedText_ = Value();
  TextChanged();
}

void ComboBoxUndo::UndoAction() {
  // A single entry is the current text itself, with nothing before it to return to.
  if (undoString.size() < 2) return;
  {
    // Put back even when a TextChanged handler raises, so recording goes on.
    UndoFieldSupport::FlagScope undoing(Undoing, true);
    // With "a", "ab", "abc" the entry put back is "ab"; the pop below then drops "abc", leaving
    // "ab" last as the current text.
    SetValue(undoString[undoString.size() - 2]);
  }
  undoString.pop_back();
  SetSelectionStart(UndoFieldSupport::Length(Value()));
}

void ComboBoxUndo::AddRowWithTagTVX(const std::string& text, const fw::Variant& tag) {
  AddRow(text);
  SetRowTagAt(RowCount() - 1, tag);
}

void ComboBoxUndo::PopulateBase(const fw::Ref<fw::MenuItem>& menu) {
  if (menu.IsNil()) throw fw::NilObjectException("No menu to fill");
  ExtensionMenu::AppendTVX(menu, "Undo", fw::Variant(std::string()), undoString.size() > 1);
  UndoFieldSupport::AppendEditItems(menu, true, false, SelectionLength(), UndoFieldSupport::Length(Value()));
}

void ComboBoxUndo::ReplaceSelection(const std::string& with, bool selectInserted) {
  const int s = SelectionStart();
  // Start, length and text are all read before SetValue, which may move the selection. For "hello"
  // with start 1 and length 3, inserting "X" gives "h" + "X" + "o".
  const int n = SelectionLength();
  const std::string text = Value();
  SetValue(fw::Left(text, s) + with + fw::Middle(text, s + n));
  SetSelectionStart(s);
  SetSelectionLength(selectInserted ? UndoFieldSupport::Length(with) : 0);
}

void ComboBoxUndo::HandleItem(const fw::Ref<fw::MenuItem>& item) {
  if (item.IsNil()) return;
  const std::string caption = item->Value();
  auto is = [&caption](std::string_view command) { return fw::Equals(caption, command); };
  const std::string selected = fw::Middle(Value(), SelectionStart(), SelectionLength());
  if (is("Undo")) {
    UndoAction();
  } else if (is("Cut")) {
    fw::Clipboard::SetText(selected);
    ReplaceSelection("", false);
  } else if (is("Copy")) {
    fw::Clipboard::SetText(selected);
  } else if (is("Paste")) {
    // Pasted text stays selected, whereas Cut and Delete leave a bare insertion point.
    ReplaceSelection(fw::Clipboard::Text(), true);
  } else if (is("Delete")) {
    ReplaceSelection("", false);
  } else if (is("Select All")) {
    SetSelectionStart(0);
    SetSelectionLength(UndoFieldSupport::Length(Value()));
  } else if (is("Start Speaking")) {
    UndoFieldSupport::SpeakText(selected, Value());
  } else if (is("Stop Speaking")) {
    UndoFieldSupport::StopSpeaking();
  }
}
