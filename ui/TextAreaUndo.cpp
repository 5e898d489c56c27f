/*
 * Gives a text area an undo history of its own in single-line mode and leaves multi-line undo to
 * the toolkit. The constructor routes the toolkit's hooks to the Handle methods, which do their
 * work and pass events on through Events. Text changes add whole-state snapshots to three parallel
 * lists, and UndoAction goes back one snapshot with Undoing set so that its own writes are not
 * recorded. Menu commands arrive by name through MenuAction or by tag through HandleMenuAction,
 * and both reach UndoAction for undo.
 */
#include "ui/TextAreaUndo.h"

#include "core/UniversalExtension.h"
#include "framework/controls/Clipboard.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/Window.h"

#include "ui/ExtensionMenu.h"
#include "ui/UndoFieldSteps.h"

namespace {

int64_t CodeOf(fw::TextAlignment a) {
  switch (a) {
    case fw::TextAlignment::Default: return -1;
    case fw::TextAlignment::Left: return 0;
    case fw::TextAlignment::Center: return 1;
    case fw::TextAlignment::Right: return 2;
  }
  // Covers a value outside the four named ones; SetParaghraphAlignments reads it back as Default.
  return -2;
}

}  // namespace

using UndoFieldSupport::FlagScope;

TextAreaUndo::TextAreaUndo() {
  fw::TextArea::Open = [this] { HandleOpen(); };
  fw::TextArea::TextChange = [this] { HandleTextChange(); };
  fw::TextArea::KeyDown = [this](const std::string& key) { return HandleKeyDown(key); };
  fw::TextArea::MouseDown = [this](int x, int y) { return HandleMouseDown(x, y); };
  fw::TextArea::GotFocus = [this] {
    HasFocus = true;
    Events.GotFocus();
  };
  fw::TextArea::LostFocus = [this] { HandleLostFocus(); };
  fw::TextArea::UndoCommand = [this] { UndoAction(); };
  fw::TextArea::CanUndoCommand = [this] { return CanUndo(); };
  // Registers this object under its widget; the destructor must take the entry out again, or menu
  // commands could reach a destroyed area.
  fw::MenuCommands::RegisterTarget(NativeWidget(), this);
}

TextAreaUndo::~TextAreaUndo() { fw::MenuCommands::UnregisterTarget(NativeWidget()); }

void TextAreaUndo::HandleOpen() {
  // ResetHistory returns at once for a multi-line area, so a read-only multi-line one only has its
  // own undo switched off here.
  if (!MultiLine() || ReadOnly()) {
    ResetHistory();
    // The single-line area's own history answers the undo shortcut and the
    // context menu's Undo in place of the toolkit's.
    SetOwnUndo(!MultiLine());
  } else {
    SetNativeUndo(true);
  }
  Events.Open();
}

// Adds one entry to each list, even an empty string for unstyled text, because an index must name
// the same state in all three.
void TextAreaUndo::AppendSnapshot() {
  UndoString.push_back(Value());
  UndoStringBinary.push_back(AllowStyledText() ? StyledData() : std::string());
  UndoStringParagraphAlignments.push_back(UniversalExtension::JoinIntegerArrayTVX(ParaghraphAlignments(), ","));
}

void TextAreaUndo::RecordChange() {
  // Equal text is no new state, so a change of style alone is not recorded. Undoing keeps the
  // writes of UndoAction out of the list they come from.
  if (DisableUndo || Undoing || Value() == sLastText) return;
  AppendSnapshot();
  UndoFieldSupport::DropOldest(UndoString, UndoStringBinary, UndoStringParagraphAlignments);
}

void TextAreaUndo::HandleTextChange() {
  if (MultiLine()) {
    Events.TextChange();
    return;
  }
  RecordChange();
  if (stripping_) return;  // a step of the stripping below: it raises the events
  // Each line ending at the end comes off in a step of its own, recorded as
  // a state of its own, as if each write had run this handling again. The
  // events follow in the order the nested runs would raise them.
  const size_t stripped =
      UndoFieldSupport::StripLineEnds(*this, stripping_, [this] { SetVerticalScrollPosition(0); });
  // Updated after the stripping and before the events, so a handler that writes to the area is
  // compared with the finished text.
  sLastText = Value();
  Events.TextChange();
  // With two line ends removed, listeners see TextChange, Action, TextChange, Action, TextChange.
  for (size_t i = 0; i < stripped; ++i) {
    Events.Action();
    Events.TextChange();
  }
}

bool TextAreaUndo::HandleKeyDown(const std::string& key) {
  // The listener comes first: when it takes the key, neither Action nor the blocking check runs.
  if (Events.KeyDown(key)) return true;
  // The cast keeps bytes above 127 from becoming negative; an empty key counts as 0.
  const auto code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  if ((code == 13 || code == 3) && !MultiLine()) Events.Action();
  return UndoFieldSupport::BlockKey(UndoFieldSupport::ModeOf(*this), key, Value(), SelectionStart());
}

bool TextAreaUndo::HandleMouseDown(int x, int y) { return UndoFieldSupport::ReportMouseDown(*this, x, y); }

void TextAreaUndo::HandleLostFocus() { UndoFieldSupport::LoseFocus(*this, mKeepSelectionOnLosingFocus); }

void TextAreaUndo::ValidateFieldTVX() { UndoFieldSupport::Normalise(*this); }

void TextAreaUndo::AddText(const std::string& text) {
  fw::TextArea::AddText(text);
  FixScrollbars();
}

void TextAreaUndo::Paste() {
  fw::TextArea::Paste();
  FixScrollbars();
}

void TextAreaUndo::SetText(const std::string& text) {
  SetValue(text);
  FixScrollbars();
}

// The toolkit's text storage needs no bracketing of batched changes; the
// pair is kept for the callers that bracket them.
void TextAreaUndo::CocoaBeginEditingTVX() { ++editBatch_; }

void TextAreaUndo::CocoaEndEditingTVX() {
  // An end without a begin leaves the count at 0.
  if (editBatch_ > 0) --editBatch_;
}

void TextAreaUndo::FixScrollbars() {
  // The toolkit keeps an area's scroll bars right by itself after a change
  // made by code; only a placed area has any to look at.
  if (TrueWindow().IsNil()) return;
}

void TextAreaUndo::ResetHistory() {
  if (MultiLine() || DisableUndo) return;
  UndoString.clear();
  UndoStringBinary.clear();
  UndoStringParagraphAlignments.clear();
  // The present state becomes the first entry, which the first recorded change can then be undone
  // to.
  AppendSnapshot();
  sLastText = Value();
}

bool TextAreaUndo::CanUndo() const {
  if (ReadOnly() || DisableUndo) return false;
  if (MultiLine()) return NativeCanUndo();
  // The last entry stands for the present state, so going back needs one more before it.
  return UndoString.size() >= 2;
}

void TextAreaUndo::UndoAction() {
  if (ReadOnly() || DisableUndo) return;
  if (MultiLine()) {
    NativeUndo();
    return;
  }
  if (UndoString.size() < 2) return;
  const int scroll = VerticalScrollPosition();
  {
    // Set back even when a handler throws, so recording goes on.
    FlagScope undoing(Undoing, true);
    // With the states "a", "ab" and "abc", i is 1: "ab" is written back and "abc" is dropped,
    // leaving "ab" as the last entry.
    const size_t i = UndoString.size() - 2;
    if (AllowStyledText()) {
      // Copied before the write, since handlers run by it could change the lists.
      const std::string alignments = UndoStringParagraphAlignments[i];
      SetStyledData(UndoStringBinary[i]);
      // Must follow the styled data, because alignments are set for paragraphs that exist by then.
      SetParaghraphAlignments(UniversalExtension::SplitIntegerArrayTVX(alignments, ","));
    } else {
      SetValue(UndoString[i]);
    }
    // Dropped only after the write, so an exception from it leaves the history whole.
    UndoString.pop_back();
    UndoStringBinary.pop_back();
    UndoStringParagraphAlignments.pop_back();
    SetSelectionStart(Length());
  }
  // Writing the text and moving the caret can scroll the area, so the earlier position is put
  // back.
  if (VerticalScrollPosition() != scroll) SetVerticalScrollPosition(scroll);
}

std::vector<int64_t> TextAreaUndo::ParaghraphAlignments() const {
  std::vector<int64_t> codes;
  const int n = ParagraphCount();
  codes.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) codes.push_back(CodeOf(ParagraphAlignment(i)));
  return codes;
}

void TextAreaUndo::SetParaghraphAlignments(const std::vector<int64_t>& codes) {
  const int n = ParagraphCount();
  // Stops at the shorter of the two, so surplus codes are ignored and paragraphs without a code
  // keep their alignment.
  for (int i = 0; i < n && static_cast<size_t>(i) < codes.size(); ++i) {
    switch (codes[static_cast<size_t>(i)]) {
      case -1:
      case -2: SetParagraphAlignment(i, fw::TextAlignment::Default); break;
      case 0: SetParagraphAlignment(i, fw::TextAlignment::Left); break;
      case 1: SetParagraphAlignment(i, fw::TextAlignment::Center); break;
      case 2: SetParagraphAlignment(i, fw::TextAlignment::Right); break;
      default: break;
    }
  }
}

void TextAreaUndo::SaveSelectionTVX() {
  // One selection is held at a time; a second save replaces the first.
  SavedSelStart = SelectionStart();
  SavedSelLength = SelectionLength();
}

void TextAreaUndo::RestoreSelectionTVX() {
  SetSelectionStart(SavedSelStart);
  SetSelectionLength(SavedSelLength);
}

void TextAreaUndo::SetSelectedText(const std::string& text) {
  fw::TextArea::SetSelectedText(text);
  FixScrollbars();
}

// The Sel properties count an empty selection as plain: reading gives false, or Left for the
// alignment, and writing does nothing.
bool TextAreaUndo::SelBold() const { return SelectionLength() != 0 && SelectionBold(); }
void TextAreaUndo::SetSelBold(bool value) {
  if (SelectionLength() != 0) SetSelectionBold(value);
}
bool TextAreaUndo::SelUnderline() const { return SelectionLength() != 0 && SelectionUnderline(); }
void TextAreaUndo::SetSelUnderline(bool value) {
  if (SelectionLength() != 0) SetSelectionUnderline(value);
}
bool TextAreaUndo::SelItalic() const { return SelectionLength() != 0 && SelectionItalic(); }
void TextAreaUndo::SetSelItalic(bool value) {
  if (SelectionLength() != 0) SetSelectionItalic(value);
}
fw::TextAlignment TextAreaUndo::SelAlignment() const {
  return SelectionLength() != 0 ? SelectionAlignment() : fw::TextAlignment::Left;
}
void TextAreaUndo::SetSelAlignment(fw::TextAlignment value) {
  if (SelectionLength() != 0) SetSelectionAlignment(value);
}

void TextAreaUndo::StyleReplace(const std::string& find, const std::string& replacement) {
  UndoFieldSupport::StyleReplace(*this, find, replacement);
}

void TextAreaUndo::StyleReplaceAll(const std::string& find, const std::string& replacement) {
  UndoFieldSupport::StyleReplaceAll(*this, find, replacement);
}

void TextAreaUndo::EnableMenuItems() {
  // Read-only areas and menus without EditUndo skip the find items too.
  if (!ReadOnly() && UndoFieldSupport::MenuNamed("EditUndo")) {
    if (!MultiLine()) {
      if (!DisableUndo && UndoString.size() >= 2) UndoFieldSupport::EnableItem("EditUndo");
    } else {
      if (!DisableUndo && NativeCanUndo()) UndoFieldSupport::EnableItem("EditUndo");
      UndoFieldSupport::EnableItem("EditFind");
      UndoFieldSupport::EnableItem("FindNext");
      UndoFieldSupport::EnableItem("FindPrevious");
    }
  }
  UndoFieldSupport::EnableSelectAllAndSpeech(SelectionLength(), Length());
  Events.EnableMenuItems();
}

bool TextAreaUndo::MenuAction(std::string_view name) {
  if (name == "EditUndo") {
    UndoAction();
  } else if (name == "EditCut") {
    if (MultiLine()) {
      Cut();
    } else {
      // Single-line cutting is done by hand: the clipboard is filled first, as the next line
      // removes the selected text.
      fw::Clipboard::SetText(SelectedText());
      SetSelectedText("");
    }
  } else if (name == "EditPaste") {
    Paste();
  } else if (name == "EditClear") {
    if (MultiLine()) {
      Delete();
    } else {
      SetSelectedText("");
    }
  } else if (name == "EditSelectAll") {
    SelectAll();
  } else if (name == "EditFind") {
    FindAction(1);
  } else if (name == "FindNext") {
    FindAction(2);
  } else if (name == "FindPrevious") {
    FindAction(3);
  } else if (name == "SpeechStartSpeaking") {
    UndoFieldSupport::SpeakText(SelectedText(), Value());
  } else if (name == "SpeechStopSpeaking") {
    UndoFieldSupport::StopSpeaking();
  } else {
    return false;
  }
  return true;
}

void TextAreaUndo::CreatePopup(const fw::Ref<fw::MenuItem>& base) {
  if (!DisableUndo) {
    // The caption can vary with the toolkit's title, but the tag stays "Undo", which is what
    // HandleMenuAction compares.
    const std::string caption = MultiLine() ? NativeUndoTitle() : std::string("Undo");
    ExtensionMenu::AppendTVX(base, caption, fw::Variant(std::string("Undo")), CanUndo());
  }
  UndoFieldSupport::AppendEditItems(base, !ReadOnly(), false, SelectionLength(), Length());
}

bool TextAreaUndo::ContextualMenuAction(const fw::Ref<fw::MenuItem>& item) {
  // A nil item counts as handled, with nothing run.
  if (item.IsNil()) return true;
  HandleMenuAction(item->Tag().StringValue());
  return true;
}

void TextAreaUndo::HandleMenuAction(const std::string& command) {
  const bool multi = MultiLine();
  if (command == "Undo") {
    UndoAction();
  } else if (command == "Cut") {
    if (multi) {
      Cut();
    } else if (!ReadOnly()) {
      fw::Clipboard::SetText(SelectedText());
      SetSelectedText("");
    }
  } else if (command == "Copy") {
    if (multi) {
      Copy();
    } else {
      // Copying leaves the text alone, so unlike Cut it is allowed in a read-only area.
      fw::Clipboard::SetText(SelectedText());
    }
  } else if (command == "Paste") {
    if (multi) {
      fw::TextArea::Paste();
    } else if (!ReadOnly()) {
      SetSelectedText(fw::Clipboard::Text());
    }
  } else if (command == "Delete") {
    if (multi) {
      Delete();
    } else if (!ReadOnly()) {
      SetSelectedText("");
    }
  } else if (command == "Select All") {
    SelectAll();
  } else if (command == "Start Speaking") {
    UndoFieldSupport::SpeakText(SelectedText(), Value());
  } else if (command == "Stop Speaking") {
    UndoFieldSupport::StopSpeaking();
  }
}
