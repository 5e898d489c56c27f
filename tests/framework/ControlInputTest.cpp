// What the custom-drawn and date controls need of the framework: keys, double
// clicks and the focus on a canvas; selection reports, character positions,
// Tab and code-only text in a line edit; rounded shapes, polygons and text
// on a drawing surface; and the user's settings with their test overrides.

#include "framework/controls/CanvasControl.h"
#include "framework/controls/ComboBox.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/PopupMenu.h"
#include "framework/graphics/Graphics.h"
#include "framework/controls/LineEdit.h"
#include "framework/graphics/Picture.h"
#include "framework/sound/Speech.h"
#include "framework/graphics/TextRenderer.h"
#include "framework/system/UserSettings.h"
#include "framework/controls/Window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Delivers the press directly and synchronously, so the target needs neither a shown window nor
// the focus, and the handlers have run by the time this returns. No release follows.
void Press(QWidget* target, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
}

TEST(CanvasControlInput, KeysReachKeyDownWithTheFrameworksCodes) {
  auto canvas = fw::New<fw::CanvasControl>();
  std::vector<std::string> keys;
  canvas->KeyDown = [&](const std::string& key) {
    keys.push_back(key);
    return true;
  };
  QWidget* w = canvas->NativeWidget();
  // Return, Space and Escape carry text of their own, but the arrows are sent with empty text, so
  // their codes can come only from the key itself.
  Press(w, Qt::Key_Return, "\r");
  Press(w, Qt::Key_Space, " ");
  Press(w, Qt::Key_Left, "");
  Press(w, Qt::Key_Right, "");
  Press(w, Qt::Key_Up, "");
  Press(w, Qt::Key_Down, "");
  Press(w, Qt::Key_Escape, "\x1b");
  // Left, Right, Up and Down arrive as 0x1c to 0x1f, in that order.
  EXPECT_EQ(keys, (std::vector<std::string>{"\r", " ", "\x1c", "\x1d", "\x1e", "\x1f", "\x1b"}));

  EXPECT_FALSE(canvas->AllowFocus());
  canvas->SetAllowFocus(true);
  EXPECT_TRUE(canvas->AllowFocus());
  canvas->SetMouseCursor(fw::CanvasControl::Cursor::SplitterEastWest);
  EXPECT_EQ(w->cursor().shape(), Qt::SplitHCursor);
}

// Qt reports the second press of a double click as a double-click event instead of a press. The
// control has to call MouseDown itself first, or a handler that counts presses would miss one.
TEST(CanvasControlInput, ADoubleClickIsAPressAndThenDoubleClick) {
  auto canvas = fw::New<fw::CanvasControl>();
  canvas->SetBounds(0, 0, 50, 50);
  std::vector<std::string> log;
  canvas->MouseDown = [&](int x, int y) {
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    return true;
  };
  canvas->DoubleClick = [&](int x, int y) { log.push_back("double " + std::to_string(x) + "," + std::to_string(y)); };
  // No plain press is sent before this, so both log entries below stem from this single event.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(7, 9), QPointF(7, 9), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(canvas->NativeWidget(), &dbl);
  EXPECT_EQ(log, (std::vector<std::string>{"down 7,9", "double 7,9"}));
}

TEST(LineEditInput, SelectionReportsPositionsTabsAndAlignment) {
  auto window = fw::New<fw::Window>();
  auto edit = fw::New<fw::LineEdit>();
  window->AddControl(edit);
  edit->SetBounds(0, 0, 200, 22);
  edit->SetValue("2024-03-07");
  int changes = 0;
  edit->SelChange = [&] { ++changes; };
  // Positions count from 0: "2024-" fills 0 to 4, so start 5 with length 2 covers the month, "03".
  edit->SetSelectionStart(5);
  edit->SetSelectionLength(2);
  // A lower bound, because the two writes may cause more than one report each.
  EXPECT_GE(changes, 2) << "code's writes are reported too";
  EXPECT_EQ(edit->SelectedText(), "03");
  EXPECT_EQ(edit->CharacterPosition(0, 5), 0);
  // A point to the right of the text gives the position after the last character, 10 for this
  // ten-character date.
  EXPECT_EQ(edit->CharacterPosition(199, 5), 10);

  edit->SetTextAlignment(fw::LineEdit::Alignment::Right);
  EXPECT_EQ(edit->TextAlignment(), fw::LineEdit::Alignment::Right);

  std::vector<std::string> keys;
  edit->KeyDown = [&](const std::string& key) {
    keys.push_back(key);
    return true;
  };
  // The handler would take the key if it were asked, so an empty list shows that Tab never reached
  // it.
  Press(edit->NativeWidget(), Qt::Key_Tab, "\t");
  EXPECT_TRUE(keys.empty()) << "without AllowTabs the toolkit keeps Tab for the focus";
  edit->SetAllowTabs(true);
  Press(edit->NativeWidget(), Qt::Key_Tab, "\t");
  EXPECT_EQ(keys, std::vector<std::string>{"\t"});
  window->Close();
}

// With code-only text the user can select and move but not change anything, while SetValue still
// works. Each way of editing from the keyboard is tried in turn: paste, cut, undo, delete and
// typing.
TEST(LineEditInput, CodeOnlyTextRefusesTheToolkitsEdits) {
  auto window = fw::New<fw::Window>();
  auto edit = fw::New<fw::LineEdit>();
  window->AddControl(edit);
  edit->SetValue("07.03.2024");
  edit->SetCodeOnlyText(true);
  // Returning false declines the key, so the refusals below are the field's own work and not the
  // handler's.
  edit->KeyDown = [](const std::string&) { return false; };
  int undos = 0;
  // With its own undo the field would hand Ctrl+Z to UndoCommand; the counter shows that code-only
  // text stops that as well.
  edit->SetOwnUndo(true);
  edit->UndoCommand = [&] { ++undos; };
  // Paste needs something to insert and cut needs something selected, or the text would stay the
  // same even if both were allowed.
  QApplication::clipboard()->setText("junk");
  edit->SetSelectionStart(0);
  edit->SetSelectionLength(2);
  QWidget* w = edit->NativeWidget();
  Press(w, Qt::Key_V, "\x16", Qt::ControlModifier);
  Press(w, Qt::Key_X, "\x18", Qt::ControlModifier);
  Press(w, Qt::Key_Z, "\x1a", Qt::ControlModifier);
  Press(w, Qt::Key_Backspace, "\b");
  Press(w, Qt::Key_A, "a");
  EXPECT_EQ(edit->Value(), "07.03.2024");
  EXPECT_EQ(undos, 0) << "not even the owner's undo";
  // Built here rather than through Press because the accepted flag has to be read after the
  // delivery.
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(w, &ret);
  EXPECT_FALSE(ret.isAccepted()) << "Return goes on to the window";
  edit->SetValue("by code");
  EXPECT_EQ(edit->Value(), "by code");
  window->Close();
}

TEST(ComboBoxInput, TypingRowsAndTheContextualMenu) {
  auto window = fw::New<fw::Window>();
  auto combo = fw::New<fw::ComboBox>();
  window->AddControl(combo);
  std::vector<std::string> log;
  // Returning true consumes the key. That is why "q" is logged without a text change after it,
  // while "a" is logged first as a key and then as text.
  combo->KeyDown = [&](const std::string& key) {
    log.push_back("key " + key);
    return key == "q";
  };
  combo->TextChanged = [&] { log.push_back("text " + combo->Value()); };
  // In an editable combo box the inner line edit takes the typing, so the keys are sent there and
  // not to the box.
  auto* edit = combo->NativeWidget()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  Press(edit, Qt::Key_A, "a");
  Press(edit, Qt::Key_Q, "q");
  EXPECT_EQ(log, (std::vector<std::string>{"key a", "text a", "key q"}));
  log.clear();
  combo->SetValue("set");
  EXPECT_EQ(log, std::vector<std::string>{"text set"}) << "before the setter returns";

  log.clear();
  // QComboBox makes the first row added to an empty box the current one, which would replace the
  // text; the control has to prevent that and raise no TextChanged.
  combo->AddRow("first row");
  combo->SetRowTagAt(0, fw::Variant(int64_t{42}));
  EXPECT_EQ(combo->Value(), "set") << "adding a row leaves the text alone";
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(combo->RowTagAt(0).IntegerValue(), 42);
  EXPECT_THROW((void)combo->RowTagAt(1), fw::OutOfBoundsException);
  // Choosing the row through the Qt widget goes round the control's own setters, yet the new text
  // must be reported, and once.
  static_cast<QComboBox*>(combo->NativeWidget())->setCurrentIndex(0);
  EXPECT_EQ(combo->Value(), "first row");
  EXPECT_EQ(log, std::vector<std::string>{"text first row"});

  bool contextualSeen = false;
  // Returning false lets the press go on to the contextual menu; the flag is read here because it
  // holds only during the handler.
  combo->MouseDown = [&](int, int) {
    contextualSeen = combo->IsContextualClick();
    return false;
  };
  fw::Ref<fw::MenuItem> offered;
  combo->ConstructContextualMenu = [&](const fw::Ref<fw::MenuItem>& menu, int, int) {
    menu->AddMenu(fw::New<fw::MenuItem>("Only"));
    return true;
  };
  std::string chosen;
  combo->ContextualMenuAction = [&](const fw::Ref<fw::MenuItem>& item) {
    chosen = item->Value();
    return true;
  };
  int shown = 0;
  // Stands in for the user: it is handed the menu that would pop up and answers with the first
  // item, which then reaches ContextualMenuAction.
  fw::SetPopupResponder([&](const fw::Ref<fw::MenuItem>& menu) {
    ++shown;
    return menu->Item(0);
  });
  combo->SimulateContextualClick(4, 4);
  // The responder refers to this test's local counter, so it must be taken away before the test
  // ends.
  fw::SetPopupResponder(nullptr);
  EXPECT_TRUE(contextualSeen);
  EXPECT_FALSE(combo->IsContextualClick()) << "only while the press is handled";
  EXPECT_EQ(shown, 1) << "one menu, the owner's";
  EXPECT_EQ(chosen, "Only");
  window->Close();
}

TEST(GraphicsShapes, RoundedRectanglesPolygonsAndText) {
  auto pic = fw::New<fw::Picture>(40, 20, 32);
  auto g = pic->Graphics();
  g->SetForeColor(fw::Color::RGB(0, 0, 0));
  // The rounding reaches at most 16 columns in from either side, so column 20 lies on the straight
  // part of the top edge and is filled from row 0.
  g->FillRoundRectangle(0, 0, 40, 20, 16, 16);
  EXPECT_EQ(pic->Pixel(0, 0), fw::Color::RGB(255, 255, 255)) << "the corner stays out";
  EXPECT_EQ(pic->Pixel(20, 0), fw::Color::RGB(0, 0, 0));
  EXPECT_EQ(pic->Pixel(20, 10), fw::Color::RGB(0, 0, 0));

  auto frame = fw::New<fw::Picture>(40, 20, 32);
  frame->Graphics()->SetForeColor(fw::Color::RGB(255, 0, 0));
  frame->Graphics()->DrawRoundRectangle(0, 0, 40, 20, 8, 8);
  EXPECT_EQ(frame->Pixel(20, 0), fw::Color::RGB(255, 0, 0));
  // Row 19 is the last of 20, so the bottom line is drawn within the height and not one row below
  // it.
  EXPECT_EQ(frame->Pixel(20, 19), fw::Color::RGB(255, 0, 0)) << "the frame lies inside the rectangle";
  EXPECT_EQ(frame->Pixel(20, 10), fw::Color::RGB(255, 255, 255));

  auto tri = fw::New<fw::Picture>(20, 20, 32);
  tri->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 255));
  // The list holds x and y in turn: (2,2), (14,2), (8,8). Row 3 is covered from about column 3 to
  // 13, row 7 only from about 7 to 9, so (8,3) is inside and (3,7) outside.
  tri->Graphics()->FillPolygon({2, 2, 14, 2, 8, 8});
  EXPECT_EQ(tri->Pixel(8, 3), fw::Color::RGB(0, 0, 255));
  EXPECT_EQ(tri->Pixel(3, 7), fw::Color::RGB(255, 255, 255));

  auto text = fw::New<fw::Picture>(60, 20, 32);
  text->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 0));
  fw::TextRenderer font;
  // The text starts at column 2 and may be 20 wide, so its ink should end around column 22. The
  // long run of letters makes sure that it has to be condensed to fit.
  font.DrawString(*text->Graphics(), "Hxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 2, 15, 20, true);
  int dark = 0;
  int darkBeyond = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const fw::Color c = text->Pixel(x, y);
      // Fainter pixels, such as the soft edges of letters, count on neither side.
      if (c.Red() < 128) (x < 23 ? dark : darkBeyond)++;
    }
  EXPECT_GT(dark, 10) << "drawn in the surface's colour";
  EXPECT_EQ(darkBeyond, 0) << "condensed to the wrap width";
}

TEST(Speech, WithoutAVoiceNothingIsSpokenAndNothingWaits) {
  // The test machine runs no speech service: the engine, when there is one,
  // has no voice, and speaking is a no-op that returns at once.
  if (fw::Speech::Available()) GTEST_SKIP() << "this machine has a voice";
  fw::Speech::Speak("nothing to hear", true);
  fw::Speech::Speak(" ", true);
  std::vector<std::string> heard;
  // A speaker set by the test counts as a voice: Available turns true, and Speak passes on the
  // text together with its interrupt flag.
  fw::Speech::SetSpeaker([&](const std::string& text, bool interrupt) {
    heard.push_back(text + (interrupt ? " (cut)" : ""));
  });
  EXPECT_TRUE(fw::Speech::Available());
  fw::Speech::Speak("words", true);
  // Taking the speaker away brings back the state without a voice, and drops the reference to the
  // local list.
  fw::Speech::SetSpeaker(nullptr);
  EXPECT_EQ(heard, std::vector<std::string>{"words (cut)"});
  EXPECT_FALSE(fw::Speech::Available());
}

TEST(UserSettings, OverridesStandInForTheDesktop) {
  fw::UserSettings::SetDarkModeOverride(true);
  EXPECT_TRUE(fw::UserSettings::IsDarkMode());
  EXPECT_GT(fw::UserSettings::TextColor().Red(), 128) << "light text on a dark desktop";
  fw::UserSettings::SetDarkModeOverride(false);
  EXPECT_FALSE(fw::UserSettings::IsDarkMode());
  EXPECT_LT(fw::UserSettings::TextColor().Red(), 128);
  // An empty value ends the override, so later tests see the real setting again.
  fw::UserSettings::SetDarkModeOverride(std::nullopt);

  fw::UserSettings::SetFullKeyboardAccessOverride(true);
  EXPECT_TRUE(fw::UserSettings::FullKeyboardAccess());
  fw::UserSettings::SetFullKeyboardAccessOverride(std::nullopt);

  fw::UserSettings::SetShortDatePatternOverride(std::optional<std::string>("d.M.yy"));
  EXPECT_EQ(fw::UserSettings::ShortDatePattern(), std::optional<std::string>("d.M.yy"));
  // An empty string option is an override too, one that answers "no pattern". It differs from
  // std::nullopt below, after which the system's pattern is back.
  fw::UserSettings::SetShortDatePatternOverride(std::optional<std::string>());
  EXPECT_FALSE(fw::UserSettings::ShortDatePattern().has_value()) << "no locale";
  fw::UserSettings::SetShortDatePatternOverride(std::nullopt);
  const auto system = fw::UserSettings::ShortDatePattern();
  ASSERT_TRUE(system.has_value());
  // The system's pattern varies with the machine, so only the presence of a year in it is
  // required.
  EXPECT_NE(system->find_first_of("yY"), std::string::npos) << *system;
}

}  // namespace
