#pragma once
// The user's desktop settings that the controls follow: the light or dark
// appearance and its system colours, whether Tab reaches every control (full
// keyboard access) and the locale's short-date pattern. Each is read anew on
// every call; tests put an answer of their own in place (nullopt restores
// the system's). Main thread only (the application must exist).

#include "framework/base/Color.h"

#include <optional>
#include <string>

namespace fw::UserSettings {

// The window background is dark.
[[nodiscard]] bool IsDarkMode();
// Text, text of disabled controls, and the window background.
[[nodiscard]] Color TextColor();
[[nodiscard]] Color DisabledTextColor();
[[nodiscard]] Color FillColor();
void SetDarkModeOverride(std::optional<bool> dark);

// The toolkit moves the focus with Tab to every control, buttons included.
[[nodiscard]] bool FullKeyboardAccess();
void SetFullKeyboardAccessOverride(std::optional<bool> on);

// The user's short-date pattern in the usual letters (d, M, y; others
// literal), for example "dd.MM.yy"; nullopt when no locale is known.
[[nodiscard]] std::optional<std::string> ShortDatePattern();
// The outer nullopt restores the system's; an inner nullopt means no locale.
void SetShortDatePatternOverride(std::optional<std::optional<std::string>> pattern);

}  // namespace fw::UserSettings
