#include "ui/TextFieldUndo.h"

#include "framework/Clipboard.h"
#include "framework/Keyboard.h"
#include "framework/ShowURL.h"
#include "framework/Speech.h"
#include "framework/System.h"

#include "ui/ExtensionMenu.h"

#include <cstdio>

namespace {

constexpr size_t kMaxStates = 21;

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

// Percent-encoding for the address part of a mailto address.
std::string EncodeForURL(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '@') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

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
  fw::MenuCommands::RegisterTarget(NativeWidget(), this);
}

TextFieldUndo::~TextFieldUndo() { fw::MenuCommands::UnregisterTarget(NativeWidget()); }

void TextFieldUndo::HandleOpen() {
  if (URLField) {
    SetUnderline(true);
    SetTextColor(fw::Color::RGB(0, 0, 255));
  }
  ResetHistory();
  Events.Open();
}

void TextFieldUndo::Record() {
  if (Undoing || Value() == sLastText) return;
  undoString.push_back(Value());
  while (undoString.size() > kMaxStates) undoString.erase(undoString.begin());
}

void TextFieldUndo::HandleTextChange() {
  Record();
  if (stripping_) return;
  // One line ending at a time, each shortened text a state of its own, in a
  // loop so that thousands of pasted endings are safe; the events come in
  // the order nested runs would raise them.
  const std::vector<std::string> steps = UndoFieldSupport::LineEndSteps(Value());
  if (!steps.empty()) {
    {
      FlagScope scope(stripping_, true);
      const size_t first = steps.size() > kMaxStates ? steps.size() - kMaxStates : 0;
      for (size_t i = first; i < steps.size(); ++i) SetValue(steps[i]);
    }
    SetSelectionStart(Length());
    SetScrollPositionX(0);
  }
  sLastText = Value();
  Events.TextChange();
  for (size_t i = 0; i < steps.size(); ++i) Events.TextChange();
}

void TextFieldUndo::ResetHistory() {
  undoString.clear();
  undoString.push_back(Value());
  sLastText = Value();
}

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

UndoFieldSupport::InputMode TextFieldUndo::Mode() const {
  UndoFieldSupport::InputMode m;
  m.currency = CurrencyField;
  m.number = NumberField;
  m.allowDecimal = NumberFieldAllowDecimal;
  m.allowNegative = NumberFieldAllowNegative;
  m.allowFirstPlus = NumberFieldAllowFirstPlus;
  m.allowEmpty = NumberFieldAllowEmpty;
  return m;
}

bool TextFieldUndo::HandleKeyDown(const std::string& key) {
  if (Events.KeyDown(key)) return true;
  const auto code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  if ((code == 13 || code == 3) && CaptureEnterKey) {
    Events.Action();
    return true;
  }
  return UndoFieldSupport::BlockKey(Mode(), key, Value(), SelectionStart());
}

void TextFieldUndo::ValidateFieldTVX() {
  const auto mode = Mode();
  if (!mode.currency && !mode.number) return;
  const std::string now = Value();
  const std::string normal = UndoFieldSupport::NormalForm(mode, now);
  if (normal != now) SetValue(normal);
}

bool TextFieldUndo::HandleMouseDown(int x, int y) {
  const double before = LastMouseDownTicks;
  LastMouseDownTicks = static_cast<double>(fw::System::Ticks());
  if (Events.MouseDown(x, y)) return true;
  if (LastMouseDownTicks - before <= 60) {
    Events.DoubleClick(x, y);
    LastMouseDownTicks = -1;
  }
  if (URLField && !Value().empty() && fw::Keyboard::AsyncCommandKey()) {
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

void TextFieldUndo::HandleLostFocus() {
  HasFocus = false;
  if (SelectionLength() > 0) SetSelectionLength(0);
  ValidateFieldTVX();
  Events.LostFocus();
}

void TextFieldUndo::SetPassword1(bool value) {
  const bool ring = AllowFocusRing();
  const bool readOnly = ReadOnly();
  SetPassword(value);
  SetAllowFocusRing(ring);
  SetReadOnly(readOnly);
}

void TextFieldUndo::StyleReplace(const std::string& find, const std::string& replacement) {
  if (ReadOnly() || find.empty()) return;
  const int pos = UndoFieldSupport::IndexOf(Value(), find, 0);
  if (pos < 0) return;
  SetSelectionStart(pos);
  SetSelectionLength(UndoFieldSupport::Length(find));
  SetSelectedText(replacement);
}

void TextFieldUndo::StyleReplaceAll(const std::string& find, const std::string& replacement) {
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

void TextFieldUndo::EnableMenuItems() {
  if (!ReadOnly() && undoString.size() >= 2) UndoFieldSupport::EnableItem("EditUndo");
  if (auto all = UndoFieldSupport::MenuNamed("EditSelectAll")) {
    all->SetEnabled(SelectionLength() != Length() && Length() > 0);
  }
  if (fw::Speech::Available()) {
    if (Length() > 0) UndoFieldSupport::EnableItem("SpeechStartSpeaking");
    UndoFieldSupport::EnableItem("SpeechStopSpeaking");
  }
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
    return false;
  }
  return true;
}

void TextFieldUndo::CreatePopup(const fw::Ref<fw::MenuItem>& base) {
  const bool hasText = fw::Clipboard::TextAvailable();
  const bool hasSelection = SelectionLength() > 0;
  const bool editable = !ReadOnly();
  const bool masked = Password();
  ExtensionMenu::AppendTVX(base, "Undo", fw::Variant(std::string("Undo")), CanUndo());
  ExtensionMenu::AddSeparatorTVX(base);
  ExtensionMenu::AppendTVX(base, "Cut", fw::Variant(std::string("Cut")), editable && hasSelection && !masked);
  ExtensionMenu::AppendTVX(base, "Copy", fw::Variant(std::string("Copy")), hasSelection && !masked);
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

bool TextFieldUndo::ContextualMenuAction(const fw::Ref<fw::MenuItem>& item) {
  if (item.IsNil()) return true;
  HandleMenuAction(item->Tag().StringValue());
  return true;
}

void TextFieldUndo::HandleMenuAction(const std::string& command) {
  if (command == "Undo") {
    UndoAction();
  } else if (command == "Cut") {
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
