#pragma once
// One accessor per menu item that the program addresses by name: the item
// of the application's current menu bar, cast to its kind, or nil when the
// bar no longer holds it (an item removed at start-up). Nothing is cached.
// Without an application object or menu bar: NilObjectException; an item of
// another kind: IllegalCastException.

#include "framework/controls/MenuItem.h"
#include "framework/controls/MenuItemKinds.h"
#include "framework/base/Ref.h"

#include <string_view>

// The item of that name anywhere in the application's menu bar, or nil.
[[nodiscard]] fw::Ref<fw::MenuItem> LookupMenuItem(std::string_view name);

[[nodiscard]] fw::Ref<fw::MenuItem> FileClose();
[[nodiscard]] fw::Ref<fw::MenuItem> EditUndo();
[[nodiscard]] fw::Ref<fw::MenuItem> EditSelectAll();
[[nodiscard]] fw::Ref<fw::MenuItem> EditFind();
[[nodiscard]] fw::Ref<fw::MenuItem> FindNext();
[[nodiscard]] fw::Ref<fw::MenuItem> FindPrevious();
[[nodiscard]] fw::Ref<fw::MenuItem> SpeechStartSpeaking();
[[nodiscard]] fw::Ref<fw::MenuItem> SpeechStopSpeaking();
[[nodiscard]] fw::Ref<fw::PrefsMenuItem> EditPreferences();
[[nodiscard]] fw::Ref<fw::MenuItem> ViewHideShowToolbar();
[[nodiscard]] fw::Ref<fw::MenuItem> ToolbarViewIcons();
[[nodiscard]] fw::Ref<fw::MenuItem> ToolbarViewIconsText();
[[nodiscard]] fw::Ref<fw::MenuItem> ToolbarViewText();
[[nodiscard]] fw::Ref<fw::MenuItem> ToolbarViewSmall();
[[nodiscard]] fw::Ref<fw::MenuItem> ViewCustomizeToolbar();
[[nodiscard]] fw::Ref<fw::MenuItem> WindowMenu();
[[nodiscard]] fw::Ref<fw::MenuItem> WindowMinimize();
[[nodiscard]] fw::Ref<fw::MenuItem> WindowZoom();
[[nodiscard]] fw::Ref<fw::MenuItem> WindowBringAlltoFront();
[[nodiscard]] fw::Ref<fw::MenuItem> HelpHelp();
[[nodiscard]] fw::Ref<fw::MenuItem> HelpReportaBug();
[[nodiscard]] fw::Ref<fw::MenuItem> HelpReleaseNotes();
[[nodiscard]] fw::Ref<fw::ApplicationMenuItem> HelpAbout();
[[nodiscard]] fw::Ref<fw::ApplicationMenuItem> HelpCheckforUpdates();
[[nodiscard]] fw::Ref<fw::ApplicationMenuItem> HelpDividerSection4();
