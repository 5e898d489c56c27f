#pragma once
// What the two undo edit controls (TextFieldUndo, TextAreaUndo) share: the
// number and currency input modes (a key filter and the normal form a field
// takes when it loses the focus), line endings at the end of a text, the
// application's Edit-menu items and speaking.

#include "framework/controls/MenuItem.h"
#include "framework/base/Ref.h"

#include <string>
#include <string_view>
#include <vector>

namespace UndoFieldSupport {

struct InputMode {
  bool currency = false;
  bool number = false;
  bool allowDecimal = false;
  bool allowNegative = false;
  bool allowFirstPlus = false;  // the text field only
  bool allowEmpty = false;
};

// True when the typed key must be blocked. text is the whole text before
// the key, caret the selection start.
[[nodiscard]] bool BlockKey(const InputMode& mode, std::string_view key, std::string_view text, int caret);
// The text in normal form (unchanged when no mode is on).
[[nodiscard]] std::string NormalForm(const InputMode& mode, std::string_view text);

// The numeric value at the start of a text ("." decimal point; 0 when the
// text does not begin with a number).
[[nodiscard]] double Val(std::string_view text);

// 2 for CR LF, 1 for a lone CR or LF at the very end, else 0.
[[nodiscard]] size_t TrailingLineEnd(std::string_view text);
// The texts a text goes through while its line endings come off its end,
// one ending at a time (empty when it ends in none).
[[nodiscard]] std::vector<std::string> LineEndSteps(std::string_view text);

// The item of that name in the application's menu bar; nil without one.
[[nodiscard]] fw::Ref<fw::MenuItem> MenuNamed(std::string_view name);
void EnableItem(std::string_view name);
// The Edit menu's Select All and Speech items for a control with that
// selection and text length (UTF-16 units).
void EnableSelectAllAndSpeech(int selectionLength, int length);
// The contextual menu's items after Undo: Cut, Copy, Paste, Delete, Select
// All and the Speech submenu, each tagged with its caption. A masked text
// is neither cut nor copied.
void AppendEditItems(const fw::Ref<fw::MenuItem>& base, bool editable, bool masked, int selectionLength,
                     int length);

// Start Speaking: the selection when there is one, else the whole text.
void SpeakText(const std::string& selected, const std::string& whole);
void StopSpeaking();

// Case-insensitive search from a position; -1 when absent. Positions count
// UTF-16 units, as the controls' selections do.
[[nodiscard]] int IndexOf(const std::string& text, const std::string& find, int start);
[[nodiscard]] int Length(const std::string& text);

}  // namespace UndoFieldSupport
