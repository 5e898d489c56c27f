#include "ui/TextAreaUndo.h"

#include "core/UniversalExtension.h"
#include "framework/Clipboard.h"
#include "framework/Exceptions.h"
#include "framework/Speech.h"
#include "framework/System.h"
#include "framework/Window.h"

#include "ui/ExtensionMenu.h"

namespace {

constexpr size_t kMaxStates = 21;

int64_t CodeOf(fw::TextAlignment a) {
  switch (a) {
    case fw::TextAlignment::Default: return -1;
    case fw::TextAlignment::Left: return 0;
    case fw::TextAlignment::Center: return 1;
    case fw::TextAlignment::Right: return 2;
  }
  return -2;
}

// Sets a flag for a scope and puts it back however the scope ends.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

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
  fw::MenuCommands::RegisterTarget(NativeWidget(), this);
}

TextAreaUndo::~TextAreaUndo() { fw::MenuCommands::UnregisterTarget(NativeWidget()); }

void TextAreaUndo::HandleOpen() {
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

void TextAreaUndo::AppendSnapshot() {
  UndoString.push_back(Value());
  UndoStringBinary.push_back(AllowStyledText() ? StyledData() : std::string());
  UndoStringParagraphAlignments.push_back(UniversalExtension::JoinIntegerArrayTVX(ParaghraphAlignments(), ","));
}

void TextAreaUndo::RecordChange() {
  if (DisableUndo || Undoing || Value() == sLastText) return;
  AppendSnapshot();
  while (UndoString.size() > kMaxStates) {
    UndoString.erase(UndoString.begin());
    UndoStringBinary.erase(UndoStringBinary.begin());
    UndoStringParagraphAlignments.erase(UndoStringParagraphAlignments.begin());
  }
}

void TextAreaUndo::HandleTextChange() {
  if (MultiLine()) {
    Events.TextChange();
    return;
  }
  RecordChange();
  if (stripping_) return;  // a step of the loop below: it raises the events
  // Each line ending at the end comes off in a step of its own, recorded as
  // a state of its own, as if each write had run this handling again; a
  // loop rather than a recursion, so that thousands of pasted endings are
  // safe. The events follow in the order the nested runs would raise them.
  const std::vector<std::string> steps = UndoFieldSupport::LineEndSteps(Value());
  if (!steps.empty()) {
    {
      FlagScope scope(stripping_, true);
      // Only the last states can survive in the history; earlier ones
      // would be dropped again at once.
      const size_t first = steps.size() > kMaxStates ? steps.size() - kMaxStates : 0;
      for (size_t i = first; i < steps.size(); ++i) SetValue(steps[i]);
    }
    SetSelectionStart(Length());
    SetVerticalScrollPosition(0);
  }
  sLastText = Value();
  Events.TextChange();
  for (size_t i = 0; i < steps.size(); ++i) {
    Events.Action();
    Events.TextChange();
  }
}

bool TextAreaUndo::HandleKeyDown(const std::string& key) {
  if (Events.KeyDown(key)) return true;
  const auto code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  if ((code == 13 || code == 3) && !MultiLine()) Events.Action();
  return UndoFieldSupport::BlockKey(Mode(), key, Value(), SelectionStart());
}

bool TextAreaUndo::HandleMouseDown(int x, int y) {
  const double before = LastMouseDownTicks;
  LastMouseDownTicks = static_cast<double>(fw::System::Ticks());
  if (Events.MouseDown(x, y)) return true;
  if (LastMouseDownTicks - before <= 60) {
    Events.DoubleClick(x, y);
    LastMouseDownTicks = -1;
  }
  return false;
}

void TextAreaUndo::HandleLostFocus() {
  HasFocus = false;
  if (!mKeepSelectionOnLosingFocus && SelectionLength() > 0) SetSelectionLength(0);
  ValidateFieldTVX();
  Events.LostFocus();
}

UndoFieldSupport::InputMode TextAreaUndo::Mode() const {
  UndoFieldSupport::InputMode m;
  m.currency = CurrencyField;
  m.number = NumberField;
  m.allowDecimal = NumberFieldAllowDecimal;
  m.allowNegative = NumberFieldAllowNegative;
  m.allowEmpty = NumberFieldAllowEmpty;
  return m;
}

void TextAreaUndo::ValidateFieldTVX() {
  const auto mode = Mode();
  if (!mode.currency && !mode.number) return;
  const std::string now = Value();
  const std::string normal = UndoFieldSupport::NormalForm(mode, now);
  if (normal != now) SetValue(normal);
}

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
  AppendSnapshot();
  sLastText = Value();
}

bool TextAreaUndo::CanUndo() const {
  if (ReadOnly() || DisableUndo) return false;
  if (MultiLine()) return NativeCanUndo();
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
    const size_t i = UndoString.size() - 2;
    if (AllowStyledText()) {
      const std::string alignments = UndoStringParagraphAlignments[i];
      SetStyledData(UndoStringBinary[i]);
      SetParaghraphAlignments(UniversalExtension::SplitIntegerArrayTVX(alignments, ","));
    } else {
      SetValue(UndoString[i]);
    }
    UndoString.pop_back();
    UndoStringBinary.pop_back();
    UndoStringParagraphAlignments.pop_back();
    SetSelectionStart(Length());
  }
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
  if (ReadOnly() || find.empty()) return;
  const int pos = UndoFieldSupport::IndexOf(Value(), find, 0);
  if (pos < 0) return;
  SetSelectionStart(pos);
  SetSelectionLength(UndoFieldSupport::Length(find));
  SetSelectedText(replacement);
}

void TextAreaUndo::StyleReplaceAll(const std::string& find, const std::string& replacement) {
  // An empty search text would match everywhere, for ever.
  if (ReadOnly() || find.empty()) return;
  const int findLength = UndoFieldSupport::Length(find);
  const int replacementLength = UndoFieldSupport::Length(replacement);
  int pos = 0;
  while ((pos = UndoFieldSupport::IndexOf(Value(), find, pos)) >= 0) {
    SetSelectionStart(pos);
    SetSelectionLength(findLength);
    SetSelectedText(replacement);
    pos += replacementLength;
  }
}

void TextAreaUndo::EnableMenuItems() {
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
  if (auto all = UndoFieldSupport::MenuNamed("EditSelectAll")) {
    all->SetEnabled(SelectionLength() != Length() && Length() > 0);
  }
  // Speech needs a speech service; without one its items stay off.
  if (fw::Speech::Available()) {
    if (Length() > 0) UndoFieldSupport::EnableItem("SpeechStartSpeaking");
    UndoFieldSupport::EnableItem("SpeechStopSpeaking");
  }
  Events.EnableMenuItems();
}

bool TextAreaUndo::MenuAction(std::string_view name) {
  if (name == "EditUndo") {
    UndoAction();
  } else if (name == "EditCut") {
    if (MultiLine()) {
      Cut();
    } else {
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
  const bool hasText = fw::Clipboard::TextAvailable();
  const bool hasSelection = SelectionLength() > 0;
  const bool editable = !ReadOnly();
  if (!DisableUndo) {
    const std::string caption = MultiLine() ? NativeUndoTitle() : std::string("Undo");
    ExtensionMenu::AppendTVX(base, caption, fw::Variant(std::string("Undo")), CanUndo());
  }
  ExtensionMenu::AddSeparatorTVX(base);
  ExtensionMenu::AppendTVX(base, "Cut", fw::Variant(std::string("Cut")), editable && hasSelection);
  ExtensionMenu::AppendTVX(base, "Copy", fw::Variant(std::string("Copy")), hasSelection);
  ExtensionMenu::AppendTVX(base, "Paste", fw::Variant(std::string("Paste")), editable && hasText);
  ExtensionMenu::AppendTVX(base, "Delete", fw::Variant(std::string("Delete")), editable && hasSelection);
  ExtensionMenu::AddSeparatorTVX(base);
  ExtensionMenu::AppendTVX(base, "Select All", fw::Variant(std::string("Select All")),
                           SelectionLength() != Length() && Length() > 0);
  ExtensionMenu::AddSeparatorTVX(base);
  auto speech = fw::New<fw::MenuItem>();
  speech->SetValue("Speech");
  const bool speaks = fw::Speech::Available();
  ExtensionMenu::AppendTVX(speech, "Start Speaking", fw::Variant(std::string("Start Speaking")),
                           speaks && Length() > 0);
  ExtensionMenu::AppendTVX(speech, "Stop Speaking", fw::Variant(std::string("Stop Speaking")), speaks);
  base->AddMenu(speech);
}

bool TextAreaUndo::ContextualMenuAction(const fw::Ref<fw::MenuItem>& item) {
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
