// The menu model's commands as the program's menus use them: the Edit items
// follow the focused text control (a field, a read-only page), submenus of
// nothing but disabled items are disabled, and a pop-up shows each item's
// shortcut beside it.

#include "framework/controls/Clipboard.h"
#include "framework/controls/HTMLViewer.h"
#include "framework/controls/LineEdit.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/Window.h"

#include "tests/common/XServer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Builds an item, appends it to the parent and returns it, so that the result can be the parent of
// a further level. Tests find items by name; the caption is what a menu shows.
fw::Ref<fw::MenuItem> Add(const fw::Ref<fw::MenuItem>& parent, const char* name, const char* caption,
                          const char* shortcut = "", bool autoEnabled = true) {
  auto item = fw::New<fw::MenuItem>();
  item->SetName(name);
  item->SetValue(caption);
  item->SetShortcut(shortcut);
  item->SetAutoEnabled(autoEnabled);
  parent->AddMenu(item);
  return item;
}

// The program's Edit menu: its items switch themselves on, as the
// framework's edit items did.
fw::Ref<fw::MenuBar> EditBar() {
  auto bar = fw::New<fw::MenuBar>();
  auto file = Add(bar, "FileMenu", "&File");
  Add(file, "FileQuit", "Quit", "Cmd+Q");
  auto edit = Add(bar, "EditMenu", "&Edit");
  for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
    Add(edit, name, name);
  auto speech = Add(edit, "EditSpeech", "Speech");
  // The one item here that does not switch itself on. Being alone in its submenu, it leaves Speech
  // with nothing enabled.
  Add(speech, "SpeechStartSpeaking", "Start Speaking", "", false);
  Add(edit, "EditPreferences", "Preferences...", "Cmd+,");
  fw::MenuBar::SetCurrent(bar);
  return bar;
}

// Filled by position, both in Read and in the expectations: {false, true, true, false, true,
// false} means Cut, Copy and Delete are on. A new field has to be added at the same place in all
// of them.
struct Enabled {
  bool undo, cut, copy, paste, clear, selectAll;
};

// Reports the flags as they stand, so a test runs EnableMenuItems first. Lookup's result is used
// unchecked: each name must be in the bar.
Enabled Read(const fw::Ref<fw::MenuBar>& bar) {
  auto on = [&](const char* name) { return bar->Lookup(name)->Enabled(); };
  return {on("EditUndo"), on("EditCut"), on("EditCopy"), on("EditPaste"), on("EditClear"), on("EditSelectAll")};
}

// Compares item by item, so a failure names both the step and the command that differs.
void ExpectEnabled(const fw::Ref<fw::MenuBar>& bar, Enabled want, const char* when) {
  const Enabled is = Read(bar);
  EXPECT_EQ(is.undo, want.undo) << when << ": Undo";
  EXPECT_EQ(is.cut, want.cut) << when << ": Cut";
  EXPECT_EQ(is.copy, want.copy) << when << ": Copy";
  EXPECT_EQ(is.paste, want.paste) << when << ": Paste";
  EXPECT_EQ(is.clear, want.clear) << when << ": Delete";
  EXPECT_EQ(is.selectAll, want.selectAll) << when << ": Select All";
}

class MenuItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::Window::SetActivationByFramework(true);
    bar = EditBar();
    window = fw::New<fw::Window>();
    window->SetSize(400, 300);
  }
  // The current bar and the activation switch are static settings that outlive the fixture, so
  // they are put back for the tests that follow.
  void TearDown() override {
    window->Close();
    fw::MenuBar::SetCurrent(nullptr);
    fw::Window::SetActivationByFramework(false);
  }
  // Runs the enabling pass and the item's command, as a menu choice does.
  bool Choose(const char* name) {
    // The pass comes first so that the item's state matches the present focus and selection. A
    // disabled item is not dispatched and gives false.
    fw::MenuCommands::EnableMenuItems(window.get());
    fw::Ref<fw::MenuItem> item = bar->Lookup(name);
    return item->Enabled() && fw::MenuCommands::Dispatch(item, window.get());
  }

  fw::Ref<fw::MenuBar> bar;
  fw::Ref<fw::Window> window;
};

TEST_F(MenuItemTest, EditItemsActOnTheFocusedFieldOnlyWhenTheyCan) {
  // The clipboard is the display's: a test beside it must not fill it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  auto field = fw::New<fw::LineEdit>();
  window->AddControl(field);
  field->SetBounds(10, 10, 200, 22);
  window->Show();
  field->SetFocus();
  // Starts with an empty clipboard, which is why Paste is expected off until the copy below.
  fw::Clipboard::SetText("");

  fw::MenuCommands::EnableMenuItems(window.get());
  ExpectEnabled(bar, {false, false, false, false, false, false}, "an empty field");
  EXPECT_FALSE(bar->Lookup("EditSpeech")->Enabled()) << "a submenu of disabled items";
  EXPECT_TRUE(bar->Lookup("EditPreferences")->Enabled());

  // Setting the value from code offers no Undo, and with nothing selected Select All is the one
  // command left.
  field->SetValue("hello");
  fw::MenuCommands::EnableMenuItems(window.get());
  ExpectEnabled(bar, {false, false, false, false, false, true}, "text, nothing selected");

  ASSERT_TRUE(Choose("EditSelectAll"));
  EXPECT_EQ(field->SelectionLength(), 5);
  fw::MenuCommands::EnableMenuItems(window.get());
  // Select All goes off once the whole text is selected, as it would change nothing; Paste is off
  // because the clipboard is still empty.
  ExpectEnabled(bar, {false, true, true, false, true, false}, "all selected");

  ASSERT_TRUE(Choose("EditCopy"));
  EXPECT_EQ(fw::Clipboard::Text(), "hello");
  // Clear deletes the selection without replacing the clipboard, so "hello" is still there to
  // paste. The deletion is also what turns Undo on.
  ASSERT_TRUE(Choose("EditClear"));
  EXPECT_EQ(field->Value(), "");
  fw::MenuCommands::EnableMenuItems(window.get());
  ExpectEnabled(bar, {true, false, false, true, false, false}, "cleared, the clipboard holding text");
  ASSERT_TRUE(Choose("EditPaste"));
  EXPECT_EQ(field->Value(), "hello");
  // Takes back the paste alone: the field returns to empty, not to the text it held before Clear.
  ASSERT_TRUE(Choose("EditUndo"));
  EXPECT_EQ(field->Value(), "");

  // A masked text is neither cut nor copied; a read-only one only copied.
  field->SetValue("secret");
  // Everything is selected before the field is masked, so a missing selection cannot be the reason
  // that Copy and Cut are off.
  field->SelectAll();
  field->SetPassword(true);
  fw::MenuCommands::EnableMenuItems(window.get());
  EXPECT_FALSE(bar->Lookup("EditCopy")->Enabled());
  EXPECT_FALSE(bar->Lookup("EditCut")->Enabled());
  field->SetPassword(false);
  field->SetReadOnly(true);
  field->SelectAll();
  fw::MenuCommands::EnableMenuItems(window.get());
  // The clipboard still holds "hello", so Paste is off because the field is read-only.
  ExpectEnabled(bar, {false, false, true, false, false, false}, "read-only, all selected");
}

TEST_F(MenuItemTest, APageOffersCopyAndSelectAllAndNothingThatEditsIt) {
  // This test fills the clipboard as well, so it ends here under the same condition as the field's
  // test.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  // The process id keeps test runs going on at the same time from sharing the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("menu-page-" + std::to_string(::getpid()) + ".html");
  // The temporary stream closes at the end of this statement, so the page is complete on disk
  // before LoadPage reads it.
  std::ofstream(file) << "<html><body><p>Swat the bugs.</p></body></html>";
  auto page = fw::New<fw::HTMLViewer>();
  window->AddControl(page);
  page->SetBounds(0, 0, 400, 300);
  page->LoadPage(fw::New<fw::FolderItem>(file.string()));
  // The file goes right after loading, so what follows relies on the page having its text already.
  std::filesystem::remove(file);
  window->Show();
  page->NativeWidget()->setFocus(Qt::OtherFocusReason);
  // With text to paste at hand, Paste being off shows that the page takes no edits.
  fw::Clipboard::SetText("on the clipboard");

  fw::MenuCommands::EnableMenuItems(window.get());
  ExpectEnabled(bar, {false, false, false, false, false, true}, "a page, nothing selected");
  EXPECT_FALSE(fw::MenuCommands::DispatchName("EditCopy", window.get())) << "nothing to copy";
  ASSERT_TRUE(Choose("EditSelectAll"));
  fw::MenuCommands::EnableMenuItems(window.get());
  ExpectEnabled(bar, {false, false, true, false, false, false}, "a page, all selected");
  ASSERT_TRUE(Choose("EditCopy"));
  // The copy replaces the earlier clipboard text with the page's words, without their markup.
  EXPECT_EQ(fw::Clipboard::Text(), "Swat the bugs.");

  // Without the focus the page is not the menu's: nothing to edit.
  window->NativeWidget()->setFocus(Qt::OtherFocusReason);
  // The page's text was selected just before, so Copy going off here comes from the lost focus.
  fw::MenuCommands::EnableMenuItems(window.get());
  ExpectEnabled(bar, {false, false, false, false, false, false}, "the page without the focus");
}

TEST_F(MenuItemTest, APopUpShowsShortcutsAndDisablesEmptySubmenus) {
  fw::MenuCommands::EnableMenuItems(window.get());
  QStringList captions;
  // Starts as true so that the test fails if the callback never finds the Speech submenu.
  bool speechEnabled = true;
  // Queued before the pop-up opens, because PopUpMenu returns only after the menu closes; the
  // callback runs from the event loop while the menu is up, reads it and closes it.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* top : menu->actions()) {
      // The top level holds the bar's menus, File and Edit; the items to check are one level down.
      if (!top->menu()) continue;
      for (QAction* a : top->menu()->actions()) {
        captions << a->text();
        if (a->menu() && a->text() == "Speech") speechEnabled = a->menu()->isEnabled();
      }
    }
    menu->close();
  });
  // Closing the menu without a choice must give nil.
  EXPECT_TRUE(fw::PopUpMenu(bar).IsNil());
  // Qt menus show what follows a tab in the shortcut column, and the model's "Cmd" appears there
  // as "Ctrl".
  EXPECT_TRUE(captions.contains("Quit\tCtrl+Q")) << captions.join(" | ").toStdString();
  EXPECT_TRUE(captions.contains("Preferences...\tCtrl+,")) << captions.join(" | ").toStdString();
  EXPECT_TRUE(captions.contains("EditCopy")) << "an item without a shortcut shows its caption alone";
  EXPECT_FALSE(speechEnabled);
}

}  // namespace
