// The edit controls under real key events: typed keys reach KeyDown first,
// and a TextChange handler may write the text again while the toolkit is
// still reporting the typed change.

#include "framework/LineEdit.h"
#include "framework/TextArea.h"
#include "framework/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
