/*
 * Checks a combo box that keeps a history of its whole texts and offers editing and speech
 * commands in its contextual menu. Commands are mostly run by handing the box a menu item with the
 * right caption, and the result is read from the text, the selection, the clipboard and the
 * history. Speech and the choice from a popup menu go through replaceable hooks that are shared
 * beyond one box, so the tests that set them also clear them.
 */
#include "ui/ComboBoxUndo.h"

#include "framework/controls/Clipboard.h"
#include "framework/controls/PopupMenu.h"
#include "framework/sound/Speech.h"
#include "framework/controls/Window.h"

#include "tests/common/XServer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using States = std::vector<std::string>;

// Holds the box under test and counts its TextChanged notices. A test that assigns its own
// TextChanged takes the place of this counter.
struct Box {
  fw::Ref<ComboBoxUndo> box = fw::New<ComboBoxUndo>();
  int changes = 0;
  Box() {
    box->TextChanged = [this] { ++changes; };
  }
  // Lets b->X reach the combo box while b.X reaches the helpers and counters of this struct.
  ComboBoxUndo* operator->() const { return box.get(); }
  // The entry of the contextual menu with that caption.
  fw::Ref<fw::MenuItem> Entry(const std::string& caption) const {
    // Fills a fresh menu on each call, so the enabled states fit the box as it is now. The search
    // goes one submenu deep and gives null when no caption matches.
    auto menu = fw::New<fw::MenuItem>();
    box->PopulateBase(menu);
    for (int i = 0; i < menu->Count(); ++i) {
      auto item = menu->Item(i);
      if (item->Value() == caption) return item;
      for (int j = 0; j < item->Count(); ++j)
        if (item->Item(j)->Value() == caption) return item->Item(j);
    }
    return nullptr;
  }
  void Choose(const std::string& caption) const {
    // The item is made here and carries nothing but its caption, so HandleItem has to go by that.
    // It also lets a test run a command whose own menu entry would be disabled.
    auto item = fw::New<fw::MenuItem>();
    item->SetValue(caption);
    box->HandleItem(item);
  }
};

TEST(ComboBoxUndo, HistoryOfWholeTextsComparedExactly) {
  Box b;
  EXPECT_EQ(b->UndoStates(), States{""});
  // The starting text is the one state there is, so Undo has nothing to go back to.
  b.Choose("Undo");
  EXPECT_EQ(b->Value(), "");
  // The second "abc" adds no state but still raises TextChanged: four notices, three new states.
  for (const std::string t : {"abc", "abc", "ABC", "abcd"}) b->SetValue(t);
  EXPECT_EQ(b->UndoStates(), (States{"", "abc", "ABC", "abcd"})) << "a change of case is a change";
  EXPECT_EQ(b.changes, 4) << "every notice is passed on";
  b.changes = 0;
  b.Choose("undo");  // captions in any case
  EXPECT_EQ(b->Value(), "ABC");
  // The caret goes to the end of the restored text, here after three characters.
  EXPECT_EQ(b->SelectionStart(), 3);
  EXPECT_EQ(b.changes, 1);
  b.Choose("Undo");
  // The first Undo above led to "abc", this one leads to the empty text, and the third finds no
  // earlier state and changes nothing.
  b.Choose("Undo");
  b.Choose("Undo");
  EXPECT_EQ(b->Value(), "");
  EXPECT_EQ(b->UndoStates(), States{""});

  for (int i = 1; i <= 100; ++i) b->SetValue(std::to_string(i));
  // The hundred numbers and the empty starting text make 101.
  EXPECT_EQ(b->UndoStates().size(), 101u) << "no limit";

  b->ResetUndoHistory();
  // A reset keeps the current text as the new first state, so a later Undo cannot go behind it.
  EXPECT_EQ(b->UndoStates(), States{"100"});
  EXPECT_EQ(b->LastChangedText(), "100");
}

TEST(ComboBoxUndo, TheUndoFlagIsResetWhenAHandlerRaises) {
  Box b;
  b->SetValue("one");
  b->SetValue("two");
  // This throws in the middle of the Undo, once "one" is back in the box. Were the box still to
  // think it was undoing, "three" would not be recorded.
  b->TextChanged = [&] {
    if (b->Value() == "one") throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(b.Choose("Undo"), std::runtime_error);
  b->TextChanged = nullptr;
  b->SetValue("three");
  EXPECT_EQ(b->UndoStates().back(), "three") << "recording goes on after the failure";
}

TEST(ComboBoxUndo, EventsComeAfterTheBoxsOwnWork) {
  Box b;
  std::vector<std::string> log;
  // Each handler asks for HasFocus, which shows whether the box had already updated its own state
  // when the handler was called.
  b->GotFocus = [&] { log.push_back(b->HasFocus() ? "got, focused" : "got"); };
  b->LostFocus = [&] { log.push_back(b->HasFocus() ? "lost" : "lost, unfocused"); };
  b->KeyDown = [&](const std::string& key) { return key == "x"; };
  // In ComboBoxUndo these names are handlers to assign, so the events themselves are raised
  // through the base class's name.
  b->fw::ComboBox::GotFocus();
  b->fw::ComboBox::LostFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"got, focused", "lost, unfocused"}));
  EXPECT_TRUE(b->fw::ComboBox::KeyDown("x"));
  EXPECT_FALSE(b->fw::ComboBox::KeyDown("y"));

  int downs = 0;
  b->MouseDown = [&](int x, int y) {
    downs += x + y;
    return true;
  };
  EXPECT_TRUE(b->fw::ComboBox::MouseDown(2, 3));
  EXPECT_EQ(downs, 5);

  b->AddRowWithTagTVX("first", fw::Variant(int64_t{7}));
  b->AddRowWithTagTVX("second", fw::Variant(std::string("tag")));
  EXPECT_EQ(b->RowCount(), 2);
  EXPECT_EQ(b->RowTagAt(0).IntegerValue(), 7);
  EXPECT_EQ(b->RowTagAt(1).StringValue(), "tag");
  EXPECT_EQ(b->UndoStates(), States{""}) << "rows are no part of the history";
}

TEST(ComboBoxUndo, MenuEntriesAreEnabledWhenTheyApply) {
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  struct Case {
    std::string text;
    int start, length;
    bool clip, secondState;
    std::vector<std::string> enabled;
  };
  // Undo needs an earlier state, Cut, Copy and Delete a selection, Paste a text on the clipboard.
  // Select All is off for an empty text and when everything is selected already. The row with é
  // counts characters, not bytes: one character is the whole text, although UTF-8 stores it in two
  // bytes.
  const std::vector<Case> cases = {
      {"", 0, 0, false, false, {"Stop Speaking"}},
      {"abc", 0, 3, false, false, {"Cut", "Copy", "Delete", "Start Speaking", "Stop Speaking"}},
      {"abc", 1, 0, false, false, {"Select All", "Start Speaking", "Stop Speaking"}},
      {"abc", 1, 1, true, true, {"Undo", "Cut", "Copy", "Paste", "Delete", "Select All", "Start Speaking", "Stop Speaking"}},
      {"é", 0, 1, false, false, {"Cut", "Copy", "Delete", "Start Speaking", "Stop Speaking"}},
  };
  const std::vector<std::string> all = {"Undo",   "Cut",        "Copy",           "Paste",
                                        "Delete", "Select All", "Start Speaking", "Stop Speaking"};
  // A speaker that does nothing makes speech available on a machine without a voice, so the speech
  // entries can be enabled.
  fw::Speech::SetSpeaker([](const std::string&, bool) {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.clip) {
      fw::Clipboard::SetText("clip");
    } else {
      fw::Clipboard::Clear();
    }
    Box b;
    // An "x" before the real text leaves a state to go back to. Without it the history is reset
    // after the text is set, as the change from the empty text would count as one too.
    if (c.secondState) b->SetValue("x");
    b->SetValue(c.text);
    if (!c.secondState) b->ResetHistory();
    b->SetSelectionStart(c.start);
    b->SetSelectionLength(c.length);
    std::vector<std::string> enabled;
    // Asking in this fixed order makes the result comparable with the table, wherever the entries
    // stand in the menu.
    for (const auto& caption : all) {
      auto entry = b.Entry(caption);
      ASSERT_TRUE(entry) << caption;
      if (entry->Enabled()) enabled.push_back(caption);
    }
    EXPECT_EQ(enabled, c.enabled);
  }
  fw::Speech::SetSpeaker(nullptr);
  // With the speaker removed, the answer depends on the machine, so this part runs only where
  // there is no voice.
  if (!fw::Speech::Available()) {
    Box quiet;
    quiet->SetValue("words");
    EXPECT_FALSE(quiet.Entry("Start Speaking")->Enabled()) << "no voice: speech is off";
    EXPECT_FALSE(quiet.Entry("Stop Speaking")->Enabled());
  }
}

TEST(ComboBoxUndo, EditCommandsOnTheSelection) {
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  struct Case {
    std::string command;
    int start, length;
    std::string clip;
    std::string text, clipAfter;
    int startAfter, lengthAfter;
  };
  // A paste replaces the selection and selects what came in: "XY" over the three characters from 1
  // turns "abcdef" into "aXYef" with 1 to 2 selected. Pasting an empty clipboard still removes the
  // selected text. Delete without a selection changes nothing.
  const std::vector<Case> cases = {
      {"Cut", 2, 2, "", "abef", "cd", 2, 0},
      {"Copy", 2, 2, "", "abcdef", "cd", 2, 2},
      {"Paste", 1, 3, "XY", "aXYef", "XY", 1, 2},
      {"Paste", 3, 0, "XY", "abcXYdef", "XY", 3, 2},
      {"Paste", 1, 2, "", "adef", "", 1, 0},
      {"Delete", 0, 0, "keep", "abcdef", "keep", 0, 0},
      {"Select All", 2, 0, "keep", "abcdef", "keep", 0, 6},
      {"Speech", 2, 2, "keep", "abcdef", "keep", 2, 2},
  };
  std::vector<std::string> spoken;
  fw::Speech::SetSpeaker([&](const std::string& t, bool interrupt) {
    EXPECT_TRUE(interrupt);
    spoken.push_back(t);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + std::to_string(c.start));
    fw::Clipboard::SetText(c.clip);
    Box b;
    b->SetValue("abcdef");
    b->SetSelectionStart(c.start);
    b->SetSelectionLength(c.length);
    b.Choose(c.command);
    EXPECT_EQ(b->Value(), c.text);
    EXPECT_EQ(fw::Clipboard::Text(), c.clipAfter);
    EXPECT_EQ(b->SelectionStart(), c.startAfter);
    EXPECT_EQ(b->SelectionLength(), c.lengthAfter);
  }
  Box talk;
  talk->SetValue("hello world");
  talk.Choose("Start Speaking");
  talk->SetSelectionStart(6);
  talk->SetSelectionLength(5);
  talk.Choose("Start Speaking");
  talk.Choose("Stop Speaking");
  // Without a selection the whole text is spoken, otherwise the selected part: five characters
  // from 6 are "world". Stop Speaking reaches the speaker as a single space that interrupts.
  EXPECT_EQ(spoken, (std::vector<std::string>{"hello world", "world", " "}));
  // The speaker refers to the local list of spoken texts and must not stay set after it is gone.
  fw::Speech::SetSpeaker(nullptr);
}

TEST(ComboBoxUndo, AContextualClickOpensOneMenu) {
  auto window = fw::New<fw::Window>();
  Box b;
  window->AddControl(b.box);
  b->SetValue("abc");
  int downs = 0;
  b->MouseDown = [&](int, int) {
    ++downs;
    return false;
  };
  int menus = 0;
  // Answers in the user's place: the item returned counts as the chosen one, and null as no
  // choice.
  fw::SetPopupResponder([&](const fw::Ref<fw::MenuItem>& menu) -> fw::Ref<fw::MenuItem> {
    ++menus;
    for (int i = 0; i < menu->Count(); ++i)
      if (menu->Item(i)->Value() == "Select All") return menu->Item(i);
    return nullptr;
  });
  b->SimulateContextualClick(3, 3);
  EXPECT_EQ(downs, 0) << "a contextual click is not the placing code's MouseDown";
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(b->SelectionLength(), 3) << "the chosen entry was carried out";
  fw::SetPopupResponder(nullptr);
  window->Close();
}

}  // namespace
