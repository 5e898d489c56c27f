/*
 * Filters typed keys, rewrites text into number or currency form, peels line endings, searches
 * text and sets up edit menus for the undo edit controls. The functions keep no state of their
 * own: the caller passes in the mode, text, caret and selection, and only the menu and speech
 * functions act on anything outside. NormalForm reads its number through Val, LineEndSteps repeats
 * TrailingLineEnd, and IndexOf and Length both convert through Utf16 so that their positions
 * agree.
 */
#include "ui/UndoFieldSupport.h"

#include "core/UniversalExtension.h"
#include "framework/controls/Clipboard.h"
#include "framework/sound/Speech.h"

#include "ui/ExtensionMenu.h"

#include <cmath>
#include <cstdio>

namespace UndoFieldSupport {

namespace {

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decodes UTF-8 by the lead byte, which gives the sequence length and the first bits; each
// following byte adds six more. Continuation bytes are not checked.
std::u16string Utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0) {
      n = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      n = 2;
      cp = c & 0x1F;
    }
    // A sequence cut off by the end of the text is taken as one plain byte, so the next loop
    // cannot read past the end.
    if (i + n > s.size()) n = 1, cp = c;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (cp >= 0x10000) {
      // Beyond the 16-bit range a character takes two units: U+1F600 leaves 0xF600, which splits
      // into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

// Folds only A to Z, so accented capitals still differ from their small letters in a search.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// Stops at the first character that does not fit: " -12.5kg" gives -12.5 and "1,234" gives 1.
double Val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    any = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i++] - '0') * scale;
      scale /= 10;
      any = true;
    }
  }
  // A lone sign or point counts as no number and gives a plain 0.
  if (!any) return 0;
  return negative ? -value : value;
}

bool BlockKey(const InputMode& mode, std::string_view key, std::string_view text, int caret) {
  if (!mode.currency && !mode.number) return false;
  // Digits pass at any caret position, even in front of a minus sign already there.
  if (IsDigits(key)) return false;
  const bool hasPoint = text.find('.') != std::string_view::npos;
  if (mode.currency) {
    if (key == "." && !hasPoint) return false;
  } else {
    if (key == "." && mode.allowDecimal && !hasPoint) return false;
    if (key == "-" && mode.allowNegative && caret == 0) return false;
  }
  if (key.empty()) return false;
  // Control characters such as Backspace and Return pass, otherwise the field could not be edited
  // or left by key.
  if (static_cast<unsigned char>(key[0]) <= 31) return false;
  if (!mode.currency && key == "+" && mode.allowFirstPlus && caret == 0) return false;
  return true;
}

std::string NormalForm(const InputMode& mode, std::string_view text) {
  if (mode.currency) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", Val(text));
    std::string out = buf;
    // A small negative such as -0.001 rounds to "-0.00"; the sign is dropped.
    if (out == "-0.00") out = "0.00";
    return out;
  }
  if (mode.number) {
    double v = Val(text);
    // Only a truly empty text stays empty; "abc" also reads as 0 but is written out as a number.
    if (v == 0 && mode.allowEmpty && text.empty()) return "";
    // The sign goes before the fraction: with neither allowed, -3.7 becomes 3.7 and then 3, where
    // flooring first would give 4.
    if (!mode.allowNegative) v = std::abs(v);
    if (!mode.allowDecimal) v = std::floor(v);
    return UniversalExtension::Double2StrTVX(v, false, -1);
  }
  return std::string(text);
}

size_t TrailingLineEnd(std::string_view text) {
  // CR LF is tested first so that the pair comes off as one ending.
  if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') return 2;
  if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) return 1;
  return 0;
}

std::vector<std::string> LineEndSteps(std::string_view text) {
  std::vector<std::string> steps;
  // For "a\r\n\n" the steps are "a\r\n" and then "a"; the last step is the text with no ending
  // left.
  while (size_t n = TrailingLineEnd(text)) {
    text.remove_suffix(n);
    steps.emplace_back(text);
  }
  return steps;
}

fw::Ref<fw::MenuItem> MenuNamed(std::string_view name) {
  auto bar = fw::MenuBar::Current();
  return bar ? bar->Lookup(name) : nullptr;
}

void EnableItem(std::string_view name) {
  if (auto item = MenuNamed(name)) item->SetEnabled(true);
}

void EnableSelectAllAndSpeech(int selectionLength, int length) {
  // Set both ways, unlike the speech items below, which are only ever switched on.
  if (auto all = MenuNamed("EditSelectAll")) all->SetEnabled(selectionLength != length && length > 0);
  // Speech needs a speech service; without one its items stay off.
  if (fw::Speech::Available()) {
    if (length > 0) EnableItem("SpeechStartSpeaking");
    EnableItem("SpeechStopSpeaking");
  }
}

void AppendEditItems(const fw::Ref<fw::MenuItem>& base, bool editable, bool masked, int selectionLength,
                     int length) {
  const bool hasText = fw::Clipboard::TextAvailable();
  const bool hasSelection = selectionLength > 0;
  ExtensionMenu::AddSeparatorTVX(base);
  ExtensionMenu::AppendTVX(base, "Cut", fw::Variant(std::string("Cut")), editable && hasSelection && !masked);
  ExtensionMenu::AppendTVX(base, "Copy", fw::Variant(std::string("Copy")), hasSelection && !masked);
  ExtensionMenu::AppendTVX(base, "Paste", fw::Variant(std::string("Paste")), editable && hasText);
  ExtensionMenu::AppendTVX(base, "Delete", fw::Variant(std::string("Delete")), editable && hasSelection);
  ExtensionMenu::AddSeparatorTVX(base);
  ExtensionMenu::AppendTVX(base, "Select All", fw::Variant(std::string("Select All")),
                           selectionLength != length && length > 0);
  ExtensionMenu::AddSeparatorTVX(base);
  auto speech = fw::New<fw::MenuItem>();
  speech->SetValue("Speech");
  const bool speaks = fw::Speech::Available();
  ExtensionMenu::AppendTVX(speech, "Start Speaking", fw::Variant(std::string("Start Speaking")),
                           speaks && length > 0);
  ExtensionMenu::AppendTVX(speech, "Stop Speaking", fw::Variant(std::string("Stop Speaking")), speaks);
  // The submenu is added even without a speech service; its two items are then disabled.
  base->AddMenu(speech);
}

void SpeakText(const std::string& selected, const std::string& whole) {
  fw::Speech::Speak(selected.empty() ? whole : selected, true);
}

// Goes through the same call as SpeakText, with a single space as the text.
void StopSpeaking() { fw::Speech::Speak(" ", true); }

// Compares unit by unit after folding: "b" is found in "aé B" at 3, though it is byte 4 of the
// UTF-8 text. A negative start counts as 0, and an empty search text is never found.
int IndexOf(const std::string& text, const std::string& find, int start) {
  const std::u16string t = Utf16(text);
  const std::u16string f = Utf16(find);
  if (start < 0) start = 0;
  if (f.empty() || static_cast<size_t>(start) + f.size() > t.size()) return -1;
  for (size_t i = static_cast<size_t>(start); i + f.size() <= t.size(); ++i) {
    size_t k = 0;
    while (k < f.size() && Fold(t[i + k]) == Fold(f[k])) ++k;
    if (k == f.size()) return static_cast<int>(i);
  }
  return -1;
}

int Length(const std::string& text) { return static_cast<int>(Utf16(text).size()); }

}  // namespace UndoFieldSupport
