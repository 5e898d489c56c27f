// The edit controls under real key events: typed keys reach KeyDown first,
// and a TextChange handler may write the text again while the toolkit is
// still reporting the typed change.

#include "framework/controls/LineEdit.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/TextArea.h"
#include "framework/controls/Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

QWidget* Focused(QWidget* w) { return w->focusProxy() ? w->focusProxy() : w; }

void Type(QWidget* target, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(Focused(target), &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(Focused(target), &release);
}

template <class Edit>
void TypingThroughTheToolkit() {
  auto window = fw::New<fw::Window>();
  auto edit = fw::New<Edit>();
  window->AddControl(edit);
  std::vector<std::string> keys;
  edit->KeyDown = [&](const std::string& key) {
    keys.push_back(key);
    return key == "q";  // consumed
  };
  int changes = 0;
  edit->TextChange = [&] {
    ++changes;
    // A nested write while the toolkit reports the typed change.
    if (edit->Value() == "abx") edit->SetValue("ab");
  };
  int undos = 0;
  edit->SetOwnUndo(true);
  edit->UndoCommand = [&] { ++undos; };
  QWidget* w = edit->NativeWidget();
  Type(w, Qt::Key_A, "a");
  Type(w, Qt::Key_Q, "q");
  Type(w, Qt::Key_B, "b");
  Type(w, Qt::Key_X, "x");
  EXPECT_EQ(edit->Value(), "ab");
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "q", "b", "x"}));
  EXPECT_GE(changes, 4);
  Type(w, Qt::Key_Z, "\x1a", Qt::ControlModifier);
  EXPECT_EQ(undos, 1) << "the undo shortcut goes to the owner";
  EXPECT_EQ(edit->Value(), "ab");
  window->Close();
}

TEST(TextControls, TypingIntoALineEdit) { TypingThroughTheToolkit<fw::LineEdit>(); }
TEST(TextControls, TypingIntoATextArea) { TypingThroughTheToolkit<fw::TextArea>(); }

TEST(TextControls, ReturnInASingleLineAreaPutsNoLineBreakIn) {
  auto area = fw::New<fw::TextArea>();
  area->SetMultiLine(false);
  std::vector<std::string> keys;
  area->KeyDown = [&](const std::string& k) {
    keys.push_back(k);
    return false;
  };
  Type(area->NativeWidget(), Qt::Key_N, "n");
  Type(area->NativeWidget(), Qt::Key_Return, "\r");
  Type(area->NativeWidget(), Qt::Key_Enter, "\r", Qt::KeypadModifier);
  EXPECT_EQ(area->Value(), "n");
  EXPECT_EQ(keys, (std::vector<std::string>{"n", "\r", "\x03"}));
  area->SetMultiLine(true);
  Type(area->NativeWidget(), Qt::Key_Return, "\r");
  EXPECT_EQ(area->Value(), "n\n");
}

// An entry dialog: Return and Enter that the field does not take press the
// default button, Escape the cancel button; a field that takes the key, or a
// button that is hidden, presses nothing.
template <class Edit>
void EntryKeysReachTheWindowsButtons() {
  auto window = fw::New<fw::Window>();
  auto edit = fw::New<Edit>();
  window->AddControl(edit);
  if constexpr (std::is_same_v<Edit, fw::TextArea>) edit->SetMultiLine(false);
  auto cancel = fw::New<fw::PushButton>();
  window->AddControl(cancel);
  cancel->SetCancel(true);
  auto ok = fw::New<fw::PushButton>();
  window->AddControl(ok);
  ok->SetDefault(true);
  int oks = 0, cancels = 0;
  ok->Action = [&] { ++oks; };
  cancel->Action = [&] { ++cancels; };
  bool takeReturn = false;
  edit->KeyDown = [&](const std::string& k) { return takeReturn && k == "\r"; };
  window->Show();
  QWidget* w = edit->NativeWidget();
  Type(w, Qt::Key_Return, "\r");
  Type(w, Qt::Key_Enter, "\r");
  EXPECT_EQ(oks, 2);
  Type(w, Qt::Key_Escape, "\x1b");
  EXPECT_EQ(cancels, 1);
  takeReturn = true;
  Type(w, Qt::Key_Return, "\r");
  EXPECT_EQ(oks, 2) << "the field took Return";
  takeReturn = false;
  ok->NativeWidget()->hide();
  Type(w, Qt::Key_Return, "\r");
  EXPECT_EQ(oks, 2) << "a hidden default button is not pressed";
  EXPECT_EQ(edit->Value(), "");
  window->Close();
}

TEST(TextControls, ReturnAndEscapeInALineEditPressTheWindowsButtons) {
  EntryKeysReachTheWindowsButtons<fw::LineEdit>();
}
TEST(TextControls, ReturnAndEscapeInASingleLineAreaPressTheWindowsButtons) {
  EntryKeysReachTheWindowsButtons<fw::TextArea>();
}

// Keys that no control takes reach the window's KeyDown before Return and
// Escape press its buttons; a key it handles presses nothing.
TEST(TextControls, KeysNoControlTakesReachTheWindowFirst) {
  auto window = fw::New<fw::Window>();
  auto cancel = fw::New<fw::PushButton>();
  window->AddControl(cancel);
  cancel->SetCancel(true);
  int cancels = 0;
  cancel->Action = [&] { ++cancels; };
  std::vector<std::string> keys;
  window->KeyDown = [&](const std::string& k) {
    keys.push_back(k);
    return k == "\x1b";
  };
  window->Show();
  Type(window->NativeWidget(), Qt::Key_Escape, "\x1b");
  Type(window->NativeWidget(), Qt::Key_Space, " ");
  EXPECT_EQ(keys, (std::vector<std::string>{"\x1b", " "}));
  EXPECT_EQ(cancels, 0) << "Escape was handled by the window";
  window->KeyDown = [](const std::string&) { return false; };
  Type(window->NativeWidget(), Qt::Key_Escape, "\x1b");
  EXPECT_EQ(cancels, 1) << "an unhandled Escape presses the cancel button";
  window->Close();
}

// A dialog placed on a screen appears centred there the first time it is
// shown, and where it was moved after that.
TEST(WindowPlacement, ADialogFirstShowsCentredOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  auto dialog = fw::New<fw::Window>();
  dialog->SetType(fw::Window::kMovableModal);
  dialog->SetSize(408, 123);
  dialog->SetPlacement(fw::Window::kPlacementParentScreen);
  dialog->Show();
  const QRect frame = dialog->NativeWidget()->window()->geometry();
  EXPECT_NEAR(frame.center().x(), area.center().x(), 2);
  EXPECT_NEAR(frame.center().y(), area.center().y(), 2);
  dialog->NativeWidget()->window()->move(area.x() + 5, area.y() + 5);
  dialog->Hide();
  dialog->Show();
  EXPECT_EQ(dialog->NativeWidget()->window()->geometry().topLeft(), QPoint(area.x() + 5, area.y() + 5));
  dialog->Close();

  auto plain = fw::New<fw::Window>();
  plain->SetSize(300, 200);
  plain->NativeWidget()->window()->move(area.x() + 7, area.y() + 9);
  plain->Show();
  EXPECT_EQ(plain->NativeWidget()->window()->geometry().topLeft(), QPoint(area.x() + 7, area.y() + 9))
      << "the default placement leaves the window where it is";
  plain->Close();
}

}  // namespace
