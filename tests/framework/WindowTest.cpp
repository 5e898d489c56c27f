// A window and the keyboard as a desktop user expects them: Escape and
// Ctrl+W close a window that closes with the keyboard, Return and the
// keypad's Enter press the default button, and when the active window goes
// the next window of the program takes the keyboard, at once.

#include "framework/system/Application.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/PushButton.h"
#include "framework/controls/Window.h"

#include "framework/base/ScopeGuard.h"
#include "tests/common/XServer.h"
#include "tests/common/XWindowTitle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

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

// The title a window manager shows: a window without a title of its own is
// titled with the program's name; a window's own title stands alone.
TEST_F(WindowTest, AWindowWithoutATitleShowsTheProgramsName) {
  const std::string before = fw::Application::Name();
  const fw::ScopeExit restore([&] { fw::Application::SetName(before); });
  fw::Application::SetName("Garden Quest");
  EXPECT_EQ(fw::Application::Name(), "Garden Quest");
  const struct {
    const char* title;
    const char* shown;
  } cases[] = {{"", "Garden Quest"}, {"Preferences", "Preferences"}, {"Über uns", "Über uns"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto window = fw::New<fw::Window>();
    window->SetTitle(c.title);
    window->Show();
    const unsigned long id = window->NativeWidget()->window()->winId();
    std::string shown;
    EXPECT_TRUE(fw::Application::RunUntil([&] { return (shown = veltanetest::XWindowTitle(id)) == c.shown; }, 5000))
        << shown;
    EXPECT_EQ(window->Title(), c.title);
    window->Close();
  }
}

// With no window manager, a key typed right after the active window went,
// while the program was still busy with its going (saving, say), is routed
// by the X server when it is typed. The next window must have the keyboard
// by then, or the key lands on no active window and its shortcut is lost.
TEST(WindowKeyboardOnX, AKeyTypedWhileAClosingWindowsWorkRunsReachesTheNextWindow) {
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is needed";
  // The window system's own focus is used: no test beside it may take it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  ASSERT_FALSE(fw::Window::ActivationByFramework());

  auto bar = fw::New<fw::MenuBar>();
  auto edit = fw::New<fw::MenuItem>();
  edit->SetName("EditMenu");
  edit->SetValue("&Edit");
  bar->AddMenu(edit);
  auto prefs = fw::New<fw::MenuItem>();
  prefs->SetName("EditPreferences");
  prefs->SetValue("Preferences...");
  prefs->SetShortcut("Cmd+,");
  prefs->SetAutoEnabled(true);
  edit->AddMenu(prefs);
  fw::MenuBar::SetCurrent(bar);
  int chosen = 0;
  fw::MenuCommands::AddApplicationHandler("EditPreferences", [&] {
    ++chosen;
    return true;
  });

  auto waitFor = [](const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
  };

  // The pointer rests on the window behind, as on the game behind a
  // window the user just closed.
  auto back = fw::New<fw::Window>();
  back->SetSize(400, 300);
  back->SetLeft(100);
  back->SetTop(100);
  back->Show();
  auto front = fw::New<fw::Window>();
  front->SetSize(300, 200);
  front->SetLeft(700);
  front->SetTop(500);
  ASSERT_TRUE(waitFor([&] { return back->IsActiveWindow(); }));
  front->Show();
  ASSERT_TRUE(waitFor([&] { return front->IsActiveWindow(); }));
  ASSERT_EQ(QProcess::execute(xdotool, {"mousemove", "300", "250"}), 0);

  front->Closed = [&] { QProcess::execute(xdotool, {"key", "ctrl+comma"}); };
  front->Close();
  EXPECT_TRUE(waitFor([&] { return chosen == 1; })) << "the key typed during the close was lost";
  EXPECT_TRUE(back->IsActiveWindow());

  // And once the program is idle again, the next key as well.
  ASSERT_EQ(QProcess::execute(xdotool, {"key", "ctrl+comma"}), 0);
  EXPECT_TRUE(waitFor([&] { return chosen == 2; }));

  back->Close();
  fw::MenuCommands::ClearApplicationHandlers();
  fw::MenuBar::SetCurrent(nullptr);
}

}  // namespace
