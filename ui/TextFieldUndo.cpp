/*
 * The constructor routes the toolkit field's callbacks into private handlers. A text change goes
 * through Record, which compares it with sLastText and appends new text to undoString; sLastText
 * is brought up to date after that. UndoAction writes an earlier state back under the Undoing
 * flag, so Record ignores that write. The menu bar and the context menu use different command
 * names, but both end in the same UndoAction.
 */
#include "ui/TextFieldUndo.h"

#include "framework/controls/Clipboard.h"
#include "framework/system/Keyboard.h"
#include "framework/system/ShowURL.h"

#include "ui/ExtensionMenu.h"
#include "ui/UndoFieldSteps.h"

#include <cstdio>

namespace {

// Percent-encoding for the address part of a mailto address.
std::string EncodeForURL(const std::string& text) {
  std::string out;
  // Bytes are taken as unsigned, so one above 0x7F still prints as two hex digits. A space becomes
  // %20, and a letter stored as C3 A9 becomes %C3%A9.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '@') {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the percent sign, two digits and the closing zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

using UndoFieldSupport::FlagScope;

TextFieldUndo::TextFieldUndo() {
  fw::LineEdit::Open = [this] { HandleOpen(); };
  fw::LineEdit::TextChange = [this] { HandleTextChange(); };
  fw::LineEdit::KeyDown = [this](const std::string& key) { return HandleKeyDown(key); };
  fw::LineEdit::MouseDown = [this](int x, int y) { return HandleMouseDown(x, y); };
  fw::LineEdit::MouseUp = [this](int, int) { HandleMouseUp(); };
  fw::LineEdit::GotFocus = [this] {
    HasFocus = true;
    Events.GotFocus();
  };
  fw::LineEdit::LostFocus = [this] { HandleLostFocus(); };
  fw::LineEdit::UndoCommand = [this] { UndoAction(); };
  fw::LineEdit::CanUndoCommand = [this] { return CanUndo(); };
  SetOwnUndo(true);
  // The registry holds a plain pointer to this object, so the destructor has to take it out again.
  fw::MenuCommands::RegisterTarget(NativeWidget(), this);
}

TextFieldUndo::~TextFieldUndo() { fw::MenuCommands::UnregisterTarget(NativeWidget()); }

void TextFieldUndo::HandleOpen() {
  if (URLField) {
    SetUnderline(true);
    SetTextColor(fw::Color::RGB(0, 0, 255));
  }
  // The history starts from the text present before Events.Open runs, so what an Open handler
  // changes is not part of the base state.
  ResetHistory();
  Events.Open();
}

// Adds no state for a write made by UndoAction, nor for a change event that leaves the text equal
// to sLastText.
void TextFieldUndo::Record() {
  if (Undoing || Value() == sLastText) return;
  undoString.push_back(Value());
  UndoFieldSupport::DropOldest(undoString);
}

void TextFieldUndo::HandleTextChange() {
  Record();
  if (stripping_) return;
  // One line ending at a time, each shortened text a state of its own; the
  // events come in the order nested runs would raise them.
  const size_t stripped = UndoFieldSupport::StripLineEnds(*this, stripping_, [this] { SetScrollPositionX(0); });
  // Moved only after the stripping, so the nested Record calls still compare with the text from
  // before the change.
  sLastText = Value();
  Events.TextChange();
  // One event for the change itself and one more per line ending taken off: two endings give three
  // events, raised once the stripping is over.
  for (size_t i = 0; i < stripped; ++i) Events.TextChange();
}

// Leaves the current text as the single base state. CanUndo needs two, so it is false until a
// change is recorded.
void TextFieldUndo::ResetHistory() {
  undoString.clear();
  undoString.push_back(Value());
  sLastText = Value();
}

// The newest entry stands for the current text, so the one before it is restored. With "a", "ab",
// "abc" the field gets "ab", then "abc" is dropped. The size check keeps the base state from being
// popped.
void TextFieldUndo::UndoAction() {
  if (undoString.size() < 2 || ReadOnly()) return;
  {
    // Set back even when a handler throws, so recording goes on.
    FlagScope undoing(Undoing, true);
    SetValue(undoString[undoString.size() - 2]);
    undoString.pop_back();
    SetSelectionStart(Length());
  }
}

// A handler on Events.KeyDown comes first and can swallow any key. Return (13) and Enter (3) raise
// Action only with CaptureEnterKey set; otherwise they go to BlockKey like other keys. An empty
// key counts as code 0.
bool TextFieldUndo::HandleKeyDown(const std::string& key) {
  if (Events.KeyDown(key)) return true;
  const auto code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  if ((code == 13 || code == 3) && CaptureEnterKey) {
    Events.Action();
    return true;
  }
  return UndoFieldSupport::BlockKey(UndoFieldSupport::ModeOf(*this), key, Value(), SelectionStart());
}

void TextFieldUndo::ValidateFieldTVX() { UndoFieldSupport::Normalise(*this); }

bool TextFieldUndo::HandleMouseDown(int x, int y) {
  if (UndoFieldSupport::ReportMouseDown(*this, x, y)) return true;
  if (URLField && !Value().empty() && fw::Keyboard::AsyncCommandKey()) {
    // Red marks the press on the link until HandleMouseUp puts the blue back.
    SetTextColor(fw::Color::RGB(255, 0, 0));
    return true;
  }
  return false;
}

void TextFieldUndo::HandleMouseUp() {
  if (!URLField) return;
  SetTextColor(fw::Color::RGB(0, 0, 255));
  const std::string text = Value();
  std::string address;
  // The "@" test comes first and decides for mail; text with neither "@" nor a scheme gets the web
  // prefix.
  if (text.find('@') != std::string::npos) {
    address = "mailto:" + EncodeForURL(text);
  } else if (text.find("://") != std::string::npos) {
    address = text;
  } else {
    address = "http://" + text;
  }
  // Only web and mail addresses are opened (ShowURL refuses the rest).
  fw::ShowURL(address);
}

void TextFieldUndo::HandleLostFocus() { UndoFieldSupport::LoseFocus(*this, false); }

// The focus ring and read-only settings are read before the switch and written back after it, so
// changing the password mode leaves both as they were.
void TextFieldUndo::SetPassword1(bool value) {
  const bool ring = AllowFocusRing();
  const bool readOnly = ReadOnly();
  SetPassword(value);
  SetAllowFocusRing(ring);
  SetReadOnly(readOnly);
}

void TextFieldUndo::StyleReplace(const std::string& find, const std::string& replacement) {
  UndoFieldSupport::StyleReplace(*this, find, replacement);
}

void TextFieldUndo::StyleReplaceAll(const std::string& find, const std::string& replacement) {
  UndoFieldSupport::StyleReplaceAll(*this, find, replacement);
}

void TextFieldUndo::EnableMenuItems() {
  if (!ReadOnly() && undoString.size() >= 2) UndoFieldSupport::EnableItem("EditUndo");
  UndoFieldSupport::EnableSelectAllAndSpeech(SelectionLength(), Length());
  Events.EnableMenuItems();
}

bool TextFieldUndo::MenuAction(std::string_view name) {
  if (name == "EditUndo") {
    UndoAction();
  } else if (name == "EditSelectAll") {
    SelectAll();
  } else if (name == "SpeechStartSpeaking") {
    UndoFieldSupport::SpeakText(SelectedText(), Value());
  } else if (name == "SpeechStopSpeaking") {
    UndoFieldSupport::StopSpeaking();
  } else {
    // False tells the caller that the command was not handled here.
    return false;
  }
  return true;
}

void TextFieldUndo::CreatePopup(const fw::Ref<fw::MenuItem>& base) {
  ExtensionMenu::AppendTVX(base, "Undo", fw::Variant(std::string("Undo")), CanUndo());
  UndoFieldSupport::AppendEditItems(base, !ReadOnly(), Password(), SelectionLength(), Length());
}

bool TextFieldUndo::ContextualMenuAction(const fw::Ref<fw::MenuItem>& item) {
  // A nil item means nothing was chosen; it counts as handled and runs no command.
  if (item.IsNil()) return true;
  HandleMenuAction(item->Tag().StringValue());
  return true;
}

void TextFieldUndo::HandleMenuAction(const std::string& command) {
  if (command == "Undo") {
    UndoAction();
  } else if (command == "Cut") {
    // Cut and Copy do nothing in a password field, which keeps the hidden text off the clipboard.
    // The copy is made before the selection is emptied.
    if (!ReadOnly() && !Password()) {
      fw::Clipboard::SetText(SelectedText());
      SetSelectedText("");
    }
  } else if (command == "Copy") {
    if (!Password()) fw::Clipboard::SetText(SelectedText());
  } else if (command == "Paste") {
    if (!ReadOnly()) SetSelectedText(fw::Clipboard::Text());
  } else if (command == "Delete") {
    if (!ReadOnly()) SetSelectedText("");
  } else if (command == "Select All") {
    SelectAll();
  } else if (command == "Start Speaking") {
    UndoFieldSupport::SpeakText(SelectedText(), Value());
  } else if (command == "Stop Speaking") {
    UndoFieldSupport::StopSpeaking();
  }
}
