/*
 * Each getter looks first in one process-wide record of overrides and, where that has no answer,
 * asks Qt at that moment, so nothing is cached. The setters change only that record and notify
 * nobody: a control sees the new answer when it next asks. One dark override decides the
 * appearance and the three colours together.
 */
#include "framework/system/UserSettings.h"

#include "framework/base/QtText_p.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QStyleHints>

namespace fw::UserSettings {

namespace {

struct Overrides {
  std::optional<bool> dark;
  std::optional<bool> fullKeyboard;
  std::optional<std::optional<std::string>> pattern;
};

Overrides& State() {
  static Overrides state;
  return state;
}

Color FromQ(const QColor& c) {
  return Color::RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

}  // namespace

bool IsDarkMode() {
  if (State().dark) return *State().dark;
  // Lightness runs from 0 to 255 and the lower half counts as dark: a window of (50, 50, 50) gives
  // 50 and is dark, (236, 236, 236) gives 236 and is not.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Under an override the colours follow it, so a control drawn "dark" in a
// test gets the colours a dark desktop would give.
Color TextColor() {
  if (State().dark) return *State().dark ? Color::RGB(0xe5, 0xe5, 0xe5) : Color::RGB(0, 0, 0);
  return FromQ(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
}

Color DisabledTextColor() {
  if (State().dark) return *State().dark ? Color::RGB(0x6e, 0x6e, 0x6e) : Color::RGB(0x9a, 0x9a, 0x9a);
  return FromQ(QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

Color FillColor() {
  if (State().dark) return *State().dark ? Color::RGB(0x32, 0x32, 0x32) : Color::RGB(0xec, 0xec, 0xec);
  return FromQ(QGuiApplication::palette().color(QPalette::Window));
}

void SetDarkModeOverride(std::optional<bool> dark) { State().dark = dark; }

bool FullKeyboardAccess() {
  if (State().fullKeyboard) return *State().fullKeyboard;
  return QGuiApplication::styleHints()->tabFocusBehavior() == Qt::TabFocusAllControls;
}

void SetFullKeyboardAccessOverride(std::optional<bool> on) { State().fullKeyboard = on; }

std::optional<std::string> ShortDatePattern() {
  // Only the outer optional is tested, so an override holding an inner nullopt is returned instead
  // of falling through to the locale.
  if (State().pattern) return *State().pattern;
  return detail::ToStdString(QLocale().dateFormat(QLocale::ShortFormat));
}

void SetShortDatePatternOverride(std::optional<std::optional<std::string>> pattern) {
  State().pattern = std::move(pattern);
}

}  // namespace fw::UserSettings
