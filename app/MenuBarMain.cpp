/*
 * Builds the menu bar from tables. Each builder passes its rows to Build, which makes one item per
 * row and hangs it under the parent named by the row's path. The constructor's order of builders
 * is the order in which the menus are added to the bar. The names in the rows are also the keys by
 * which other code finds items, so renaming a row means renaming its accessor too.
 */
#include "app/MenuBarMain.h"

#include "framework/base/Exceptions.h"
#include "framework/controls/MenuItemKinds.h"

#include <initializer_list>
#include <string>

namespace {

fw::Ref<MenuBarMain> gInstance;

// One row of the menu tables.
struct Row {
  const char* name;
  const char* caption;
  const char* shortcut;
  bool autoEnabled;
  // The parent's path of names from the bar: "FileMenu" or
  // "EditMenu/EditFindSubMenu".
  const char* parent;
  // The item's kind: 0 plain, 1 quit, 2 preferences, 3 application, 4 system
  // menu; -1 marks a menu or submenu title, which takes no shortcut.
  int kind = 0;
  // A negative value means that no index is set. Indexes tell apart items that share a name, such
  // as the two EditDivider rows with 0 and 1.
  int64_t index = -1;
};

// The class made here must suit the casts of the menu accessors: EditPreferences needs kind 2 and
// HelpAbout kind 3, or their accessors throw. Numbers without a case give a plain item.
fw::Ref<fw::MenuItem> Make(int kind) {
  switch (kind) {
    case 1: return fw::New<fw::QuitMenuItem>();
    case 2: return fw::New<fw::PrefsMenuItem>();
    case 3: return fw::New<fw::ApplicationMenuItem>();
    case 4: return fw::New<fw::AppleMenuItem>();
    default: return fw::New<fw::MenuItem>();
  }
}

}  // namespace

MenuBarMain::MenuBarMain() {
  Untitled0();
  Untitled1();
  Untitled2();
  Untitled4();
  Untitled5();
}

fw::Ref<MenuBarMain> MenuBarMain::Instance() {
  if (gInstance.IsNil()) {
    // Kept only once it is whole.
    auto bar = fw::New<MenuBarMain>();
    gInstance = bar;
  }
  return gInstance;
}

// Drops only the reference held here; a bar still referenced elsewhere lives on, while the next
// Instance() builds a new one.
void MenuBarMain::private_Reset() { gInstance = nullptr; }

namespace {

// Rows are handled strictly in order, so a title must stand above its children. A wrong path
// throws midway with the earlier rows already added; during construction that abandons the whole
// bar.
void Build(fw::MenuItem& bar, std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    // A title is a plain item; its -1 matters only for the shortcut test below.
    fw::Ref<fw::MenuItem> item = Make(r.kind < 0 ? 0 : r.kind);
    item->SetName(r.name);
    item->SetAutoEnabled(r.autoEnabled);
    if (r.index >= 0) item->SetIndex(r.index);
    item->SetValue(r.caption);
    item->SetVisible(true);
    // The caption "-" alone marks a divider, whatever the row's kind, and a divider is given no
    // shortcut.
    const bool divider = std::string(r.caption) == "-";
    if (r.kind >= 0 && !divider) item->SetShortcut(r.shortcut);
    // Parents are found by name from the bar down, so each exists before
    // its first child is made.
    fw::Ref<fw::MenuItem> parent;
    std::string path = r.parent;
    // An empty path puts the item directly on the bar, as a menu of its own.
    if (path.empty()) {
      bar.AddMenu(item);
      continue;
    }
    // Walks the path one name at a time. For "EditMenu/EditFindSubMenu" the slash is at 8, so the
    // first step looks up "EditMenu" and start becomes 9; the second finds no slash, takes the
    // rest and ends the loop with parent at the submenu.
    std::size_t start = 0;
    fw::MenuItem* at = &bar;
    for (;;) {
      const std::size_t slash = path.find('/', start);
      parent = at->Child(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (parent.IsNil()) throw fw::NilObjectException("No menu " + path);
      at = parent.get();
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    parent->AddMenu(item);
  }
}

}  // namespace

// After the parent come kind and index, so "0, 2" on the divider means a plain item with index 2,
// while the single 1 on FileQuit is its kind.
void MenuBarMain::Untitled0() {
  Build(*this, {
                   {"FileMenu", "&File", "", true, "", -1},
                   {"FileClose", "&Close", "Cmd+W", false, "FileMenu"},
                   {"FileDivider", "-", "", true, "FileMenu", 0, 2},
                   {"FileQuit", "Quit", "Cmd+Q", true, "FileMenu", 1},
               });
}

// The Find and Speech titles each precede the rows that name them in their paths; moving a child
// above its title would make Build throw.
void MenuBarMain::Untitled1() {
  Build(*this, {
                   {"EditMenu", "&Edit", "", true, "", -1},
                   {"EditUndo", "&Undo", "Cmd+Z", true, "EditMenu"},
                   {"EditDivider", "-", "", true, "EditMenu", 0, 0},
                   {"EditCut", "Cu&t", "Cmd+X", true, "EditMenu"},
                   {"EditCopy", "&Copy", "Cmd+C", true, "EditMenu"},
                   {"EditPaste", "&Paste", "Cmd+V", true, "EditMenu"},
                   {"EditClear", "&Delete", "", true, "EditMenu"},
                   {"EditSelectAll", "Select &All", "Cmd+A", true, "EditMenu"},
                   {"UntitledSeparator", "-", "", true, "EditMenu"},
                   {"EditFindSubMenu", "Find", "", false, "EditMenu", -1},
                   {"EditFind", "Find", "Cmd+F", false, "EditMenu/EditFindSubMenu"},
                   {"FindNext", "Next", "Cmd+G", false, "EditMenu/EditFindSubMenu"},
                   {"FindPrevious", "Previous", "Cmd+Shift+G", false, "EditMenu/EditFindSubMenu"},
                   {"EditSpeech", "Speech", "", true, "EditMenu", -1},
                   {"SpeechStartSpeaking", "Start Speaking", "", false, "EditMenu/EditSpeech"},
                   {"SpeechStopSpeaking", "Stop Speaking", "", false, "EditMenu/EditSpeech"},
                   {"EditDivider", "-", "", true, "EditMenu", 0, 1},
                   {"EditPreferences", "Preferences...", "Cmd+,", false, "EditMenu", 2},
               });
}

// A single & in a caption marks the access key, so "Icons && Text" doubles it to show one.
void MenuBarMain::Untitled2() {
  Build(*this, {
                   {"ViewMenu", "&View", "", true, "", -1},
                   {"ViewHideShowToolbar", "Show Toolbar", "Cmd+|", false, "ViewMenu"},
                   {"ViewToolbarView", "Toolbar View", "", true, "ViewMenu", -1},
                   {"ToolbarViewIcons", "Icons", "", false, "ViewMenu/ViewToolbarView"},
                   {"ToolbarViewIconsText", "Icons && Text", "", false, "ViewMenu/ViewToolbarView"},
                   {"ToolbarViewText", "Text", "", false, "ViewMenu/ViewToolbarView"},
                   {"UntitledSeparator30", "-", "", true, "ViewMenu/ViewToolbarView"},
                   {"ToolbarViewSmall", "Small", "", false, "ViewMenu/ViewToolbarView"},
                   {"ViewCustomizeToolbar", "Customize Toolbar...", "", false, "ViewMenu"},
               });
}

// The title itself is looked up by name through the WindowMenu accessor, as some of its items are.
void MenuBarMain::Untitled4() {
  Build(*this, {
                   {"WindowMenu", "&Window", "", true, "", -1},
                   {"WindowMinimize", "Mi&nimize", "Cmd+M", false, "WindowMenu"},
                   {"WindowZoom", "Zoom", "", false, "WindowMenu"},
                   {"WindowDivider1", "-", "", true, "WindowMenu"},
                   {"WindowBringAlltoFront", "Bring All to Front", "", false, "WindowMenu"},
                   {"WindowDivider2", "-", "", true, "WindowMenu"},
               });
}

// "^0" is a placeholder that start-up replaces with the product's name in HelpHelp and HelpAbout.
// Start-up also removes HelpHelp together with HelpDividerSection4 when there is no online help,
// and HelpCheckforUpdates when update checking is not allowed.
void MenuBarMain::Untitled5() {
  Build(*this, {
                   {"HelpMenu", "&Help", "", true, "", -1},
                   {"HelpHelp", "^0 Help", "Cmd+?", false, "HelpMenu"},
                   {"HelpReportaBug", "Contact Support...", "", false, "HelpMenu"},
                   {"HelpDividerSection1", "-", "", true, "HelpMenu", 4},
                   {"HelpReleaseNotes", "Version History", "", false, "HelpMenu"},
                   {"HelpDividerSection2", "-", "", true, "HelpMenu"},
                   {"HelpAbout", "About ^0", "", false, "HelpMenu", 3},
                   {"HelpDividerSection3", "-", "", false, "HelpMenu", 3},
                   {"HelpCheckforUpdates", "Check for Updates", "", false, "HelpMenu", 3},
                   {"HelpDividerSection4", "-", "", false, "HelpMenu", 3},
               });
}
