#pragma once
// The steps the two undo edit controls (TextFieldUndo, TextAreaUndo) take
// alike, on the control itself: the history's size and trimming, taking
// line endings off the end, the input mode's normal form, the mouse and
// focus handling and the replace operations. For their .cpp files only.

#include "ui/UndoFieldSupport.h"

#include "framework/base/ScopeGuard.h"
#include "framework/base/System.h"

#include <cstddef>
#include <string>
#include <vector>

namespace UndoFieldSupport {

// The most states a history holds.
inline constexpr size_t kMaxStates = 21;

using fw::FlagScope;

// Drops the oldest states of a history kept in parallel lists (the first
// one's size is the history's) until no more than kMaxStates are left.
template <class First, class... Rest>
void DropOldest(First& first, Rest&... rest) {
  while (first.size() > kMaxStates) {
    first.erase(first.begin());
    (rest.erase(rest.begin()), ...);
  }
}

// Takes the line endings off the end of the control's text one at a time,
// each shortened text written as a change of its own while `stripping` is
// set (the nested text-change handling only records it), then puts the
// caret at the end and scrolls home. Returns how many came off. A loop, not
// a recursion, so that thousands of pasted endings are safe; only the last
// states can survive in the history, so earlier ones are not written.
template <class Field, class ScrollHome>
size_t StripLineEnds(Field& f, bool& stripping, ScrollHome&& scrollHome) {
  const std::vector<std::string> steps = LineEndSteps(f.Value());
  if (steps.empty()) return 0;
  {
    FlagScope scope(stripping, true);
    const size_t first = steps.size() > kMaxStates ? steps.size() - kMaxStates : 0;
    for (size_t i = first; i < steps.size(); ++i) f.SetValue(steps[i]);
  }
  f.SetSelectionStart(f.Length());
  scrollHome();
  return steps.size();
}

// The control's input mode (only the text field knows a leading "+").
template <class Field>
InputMode ModeOf(const Field& f) {
  InputMode m;
  m.currency = f.CurrencyField;
  m.number = f.NumberField;
  m.allowDecimal = f.NumberFieldAllowDecimal;
  m.allowNegative = f.NumberFieldAllowNegative;
  if constexpr (requires { f.NumberFieldAllowFirstPlus; }) m.allowFirstPlus = f.NumberFieldAllowFirstPlus;
  m.allowEmpty = f.NumberFieldAllowEmpty;
  return m;
}

// Brings the text into its input mode's normal form (written only when it
// changes).
template <class Field>
void Normalise(Field& f) {
  const InputMode mode = ModeOf(f);
  if (!mode.currency && !mode.number) return;
  const std::string now = f.Value();
  const std::string normal = NormalForm(mode, now);
  if (normal != now) f.SetValue(normal);
}

// A mouse press: the control's MouseDown event first (true: claimed),
// otherwise a press soon after the last one is a double click.
template <class Field>
bool ReportMouseDown(Field& f, int x, int y) {
  const double before = f.LastMouseDownTicks;
  f.LastMouseDownTicks = static_cast<double>(fw::System::Ticks());
  if (f.Events.MouseDown(x, y)) return true;
  if (f.LastMouseDownTicks - before <= 60) {
    f.Events.DoubleClick(x, y);
    f.LastMouseDownTicks = -1;
  }
  return false;
}

// Losing the focus: the selection goes unless it is to be kept, the text is
// validated, then the LostFocus event.
template <class Field>
void LoseFocus(Field& f, bool keepSelection) {
  f.HasFocus = false;
  if (!keepSelection && f.SelectionLength() > 0) f.SetSelectionLength(0);
  f.ValidateFieldTVX();
  f.Events.LostFocus();
}

// Replaces the first match (case-insensitive) through the control's own
// selection setter.
template <class Field>
void StyleReplace(Field& f, const std::string& find, const std::string& replacement) {
  if (f.ReadOnly() || find.empty()) return;
  const int pos = IndexOf(f.Value(), find, 0);
  if (pos < 0) return;
  f.SetSelectionStart(pos);
  f.SetSelectionLength(Length(find));
  f.SetSelectedText(replacement);
}

template <class Field>
void StyleReplaceAll(Field& f, const std::string& find, const std::string& replacement) {
  // An empty search text would match everywhere, for ever.
  if (f.ReadOnly() || find.empty()) return;
  const int findLength = Length(find);
  const int replacementLength = Length(replacement);
  int pos = 0;
  while ((pos = IndexOf(f.Value(), find, pos)) >= 0) {
    f.SetSelectionStart(pos);
    f.SetSelectionLength(findLength);
    f.SetSelectedText(replacement);
    pos += replacementLength;
  }
}

}  // namespace UndoFieldSupport
