// A window and the keyboard as a desktop user expects them: Escape and
// Ctrl+W close a window that closes with the keyboard, Return and the
// keypad's Enter press the default button, and when the active window goes
// the next window of the program takes the keyboard.

#include "framework/PushButton.h"
#include "framework/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void Press(const fw::Ref<fw::Window>& window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(window->NativeWidget()->window(), &press);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { fw::Window::SetActivationByFramework(true); }
  void TearDown() override { fw::Window::SetActivationByFramework(false); }
};

TEST_F(WindowTest, EscapeAndControlWCloseAWindowThatClosesWithTheKeyboard) {
  struct Case {
    const char* name;
    bool closesWithKeyboard;
    int key;
    Qt::KeyboardModifiers mods;
    bool closes;
  } cases[] = {
      {"Escape", true, Qt::Key_Escape, Qt::NoModifier, true},
      {"Ctrl+W", true, Qt::Key_W, Qt::ControlModifier, true},
      {"W alone", true, Qt::Key_W, Qt::NoModifier, false},
      {"Shift+Escape", true, Qt::Key_Escape, Qt::ShiftModifier, false},
      {"Escape, keyboard closing off", false, Qt::Key_Escape, Qt::NoModifier, false},
      {"Ctrl+W, keyboard closing off", false, Qt::Key_W, Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = fw::New<fw::Window>();
    window->SetClosesWithKeyboard(c.closesWithKeyboard);
    EXPECT_EQ(window->ClosesWithKeyboard(), c.closesWithKeyboard);
    window->Show();
    Press(window, c.key, c.mods);
    EXPECT_EQ(window->IsClosed(), c.closes);
    window->Close();
  }

  // A window may still refuse.
  auto window = fw::New<fw::Window>();
  window->SetClosesWithKeyboard(true);
  window->CancelClose = [](bool) { return true; };
  window->Show();
  Press(window, Qt::Key_Escape);
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(window->Visible());
  window->CancelClose = nullptr;
  window->Close();
}

TEST_F(WindowTest, TheDefaultAndCancelButtonsComeBeforeClosing) {
  auto window = fw::New<fw::Window>();
  window->SetClosesWithKeyboard(true);
  auto ok = fw::New<fw::PushButton>();
  auto cancel = fw::New<fw::PushButton>();
  window->AddControl(ok);
  window->AddControl(cancel);
  ok->SetDefault(true);
  cancel->SetCancel(true);
  int oks = 0, cancels = 0;
  ok->Action = [&] { ++oks; };
  cancel->Action = [&] { ++cancels; };
  window->Show();
  Press(window, Qt::Key_Return);
  Press(window, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(oks, 2) << "Return and the keypad's Enter press the default button";
  Press(window, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(window->IsClosed()) << "the cancel button decides";
  window->Close();
}

TEST_F(WindowTest, WhenTheActiveWindowGoesTheNextOneTakesTheKeyboard) {
  auto back = fw::New<fw::Window>();
  auto front = fw::New<fw::Window>();
  back->Show();
  front->Show();
  ASSERT_TRUE(front->IsActiveWindow());
  front->Close();
  QApplication::processEvents();
  EXPECT_TRUE(back->IsActiveWindow()) << "the keyboard would reach no window of the program";

  // A window hidden while another is active changes nothing.
  auto other = fw::New<fw::Window>();
  other->Show();
  back->Activate();
  other->Hide();
  QApplication::processEvents();
  EXPECT_TRUE(back->IsActiveWindow());
  back->Close();
  other->Close();
}

}  // namespace
