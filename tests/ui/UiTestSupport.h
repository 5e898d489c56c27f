#pragma once
// Shared pieces of the ui tests: a menu bar with the items the window base
// and the Window menu use, and waits on the event loop.

#include "framework/system/Application.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/Window.h"

#include "ui/CrossToolbarBaseTVX.h"

#include <string>
#include <vector>

namespace uitest {

inline fw::Ref<fw::MenuItem> AddItem(const fw::Ref<fw::MenuItem>& parent, const std::string& name,
                                     const std::string& text, bool autoEnabled = false,
                                     const std::string& shortcut = "") {
  auto item = fw::New<fw::MenuItem>();
  item->SetName(name);
  item->SetValue(text);
  item->SetAutoEnabled(autoEnabled);
  item->SetShortcut(shortcut);
  parent->AddMenu(item);
  return item;
}

// File, View (with the Toolbar View submenu), Edit > Preferences and Window,
// as the application's bar names them.
inline fw::Ref<fw::MenuBar> InstallTestMenuBar() {
  auto bar = fw::New<fw::MenuBar>();
  auto file = AddItem(bar, "FileMenu", "&File", true);
  AddItem(file, "FileClose", "&Close", false, "Cmd+W");
  auto edit = AddItem(bar, "EditMenu", "&Edit", true);
  AddItem(edit, "EditPreferences", "Preferences...", false);
  auto view = AddItem(bar, "ViewMenu", "&View", true);
  AddItem(view, "ViewHideShowToolbar", "Show Toolbar", false);
  auto tv = AddItem(view, "ViewToolbarView", "Toolbar View", true);
  AddItem(tv, "ToolbarViewIcons", "Icons");
  AddItem(tv, "ToolbarViewIconsText", "Icons && Text");
  AddItem(tv, "ToolbarViewText", "Text");
  AddItem(tv, "UntitledSeparator30", "-", true);
  AddItem(tv, "ToolbarViewSmall", "Small");
  auto customize = AddItem(view, "ViewCustomizeToolbar", "Customize Toolbar...", false);
  customize->SetVisible(false);
  auto window = AddItem(bar, "WindowMenu", "&Window", true);
  AddItem(window, "WindowMinimize", "Mi&nimize", false, "Cmd+M");
  AddItem(window, "WindowZoom", "Zoom", false);
  AddItem(window, "WindowDivider1", "-", true);
  AddItem(window, "WindowBringAlltoFront", "Bring All to Front", false);
  AddItem(window, "WindowDivider2", "-", true);
  fw::MenuBar::SetCurrent(bar);
  return bar;
}

inline fw::Ref<fw::MenuItem> Menu(std::string_view name) {
  return fw::MenuBar::Current()->Lookup(name);
}

// Waits with a generous time-out: the machine may be busy.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  return fw::Application::RunUntil(done, timeoutMs);
}

// A toolbar control without a native toolbar behind it, as the base sees it.
class FakeToolbar final : public CrossToolbarBaseTVX {
 public:
  bool visible = true;
  bool customizable = false;
  int64_t mode = 0;
  int64_t size = 1;
  int customizeSheets = 0;
  [[nodiscard]] bool ToolbarVisible() const override { return visible; }
  void SetToolbarVisible(bool value) override { visible = value; }
  [[nodiscard]] bool IsCustomizable() const override { return customizable; }
  void ShowCustomizationSheet() override { ++customizeSheets; }
  [[nodiscard]] int64_t ViewMode() const override { return mode; }
  void SetViewMode(int64_t m) override { mode = m; }
  [[nodiscard]] int64_t ViewSize() const override { return size; }
  void SetViewSize(int64_t s) override { size = s; }
};

}  // namespace uitest
