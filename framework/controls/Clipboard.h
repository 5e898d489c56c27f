#pragma once
// The system clipboard's text. Main thread only.

#include <string>

namespace fw::Clipboard {

[[nodiscard]] std::string Text();
void SetText(const std::string& text);
[[nodiscard]] bool TextAvailable();
// Empties the clipboard: no text is available after it.
void Clear();

}  // namespace fw::Clipboard
