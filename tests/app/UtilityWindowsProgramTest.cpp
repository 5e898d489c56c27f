// The program's utility windows with the keyboard and the mouse of a desktop
// user, on an X server of the test's own with no window manager: Escape and
// Ctrl+W close each of them; the first key after a window closed and the
// first click on the game behind another window reach the game; a second
// Ctrl+? brings the open help window forward; the game's pop-up offers no
// Edit command that has nothing to edit.

#include "ProgramDriver.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace programdriver;

// The program's shown windows other than the game's and its drawing
// surface, which span the screen (pop-up menus count as windows too while
// they are open).
QStringList UtilityWindows(qint64 pid) {
  QStringList found;
  const QByteArray ids = RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
  for (const QByteArray& id : ids.split('\n')) {
    const QString window = QString::fromUtf8(id.trimmed());
    if (window.isEmpty()) continue;
    const QRect g = WindowGeometry(window);
    if (g.width() > 0 && g.width() < 1280) found << window;
  }
  return found;
}

void Keys(const QStringList& keys) {
  for (const QString& key : keys) {
    RunTool("xdotool", {"key", key});
    QThread::msleep(400);
  }
}

// A click as a user makes it: a short press, no second try.
void QuickClick(const QPoint& at) {
  RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
  QThread::msleep(300);
  RunTool("xdotool", {"mousemove", QString::number(at.x() + 1), QString::number(at.y())});
  QThread::msleep(300);
  RunTool("xdotool", {"click", "1"});
}

// What the display had at a failure: the window with the keyboard and the
// program's utility windows, for a run that cannot be watched.
std::string DisplayState(qint64 pid) {
  const QByteArray focus = RunTool("xdotool", {"getwindowfocus", "getwindowname"}).trimmed();
  return "; the keyboard's window: \"" + focus.toStdString() + "\"; utility windows: " +
         UtilityWindows(pid).join(' ').toStdString();
}

class UtilityWindowsProgramTest : public ProgramOnOwnDisplay {
 protected:
  // The program at its menu, standing still, with preferences of its own.
  void StartAtTheMenu(const char* name) {
    const QString home = QString(VELTANE_TEST_OUTPUT) + "/utility-windows-" + name;
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    program = StartProgram(home);
    ASSERT_TRUE(program) << "the program did not start";
    QImage shot;
    ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
    QThread::msleep(2000);
  }
  void TearDown() override {
    if (program && program->state() == QProcess::Running) {
      program->terminate();
      program->waitForFinished(30000);
    }
  }
  [[nodiscard]] qint64 Pid() const { return program->processId(); }
  bool NoUtilityWindow() {
    return WaitFor([&] { return UtilityWindows(Pid()).isEmpty(); }, 10000);
  }

  Program program;
};

TEST_F(UtilityWindowsProgramTest, EscapeAndControlWCloseEveryUtilityWindow) {
  StartAtTheMenu("keys");
  // Each window as the game's pop-up opens it from the keyboard: F10, the
  // menu's access key, then the item's place in that menu.
  struct Case {
    const char* name;
    QStringList keys;
  } cases[] = {
      {"Help", {"F10", "h", "Return"}},
      {"Contact Support", {"F10", "h", "Down", "Return"}},
      {"Version History", {"F10", "h", "Down", "Down", "Return"}},
      {"About", {"F10", "h", "Down", "Down", "Down", "Return"}},
      {"Preferences", {"ctrl+comma"}},
  };
  const QPoint empty = OnScreen(place, 60, 560);
  for (const Case& c : cases) {
    for (const char* closing : {"Escape", "ctrl+w"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + closing);
      // The game in front, as after any earlier window.
      QuickClick(empty);
      QThread::msleep(500);
      Keys(c.keys);
      QStringList shown;
      ASSERT_TRUE(WaitFor([&] { return (shown = UtilityWindows(Pid())).size() == 1; }, 15000))
          << "the window did not open: " << shown.join(' ').toStdString();
      QThread::msleep(500);
      Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/utility-windows-" + QString(c.name).replace(' ', '-') +
                        ".png");
      Keys({closing});
      EXPECT_TRUE(NoUtilityWindow()) << "still open";
      ASSERT_EQ(program->state(), QProcess::Running);
      if (!UtilityWindows(Pid()).isEmpty()) return;
    }
  }
}

// Without a window manager the keyboard went nowhere once a window closed,
// and a quick click on the game behind another window only brought it
// forward: each took a second try.
TEST_F(UtilityWindowsProgramTest, TheFirstKeyAfterAWindowClosedAndTheFirstClickOnTheGameAct) {
  const auto settings = ScriptButtonOf("menu", "settings");
  ASSERT_TRUE(settings);
  StartAtTheMenu("first");
  QuickClick(OnScreen(place, 60, 560));
  QThread::msleep(500);
  Keys({"ctrl+comma"});
  ASSERT_TRUE(WaitFor([&] { return !WindowNamed("General").isEmpty(); }, 15000)) << "no preferences";
  Keys({"ctrl+w"});
  ASSERT_TRUE(NoUtilityWindow());
  // One press of the shortcut, at once.
  Keys({"ctrl+comma"});
  EXPECT_TRUE(WaitFor([&] { return !WindowNamed("General").isEmpty(); }, 10000))
      << "the first key after the window closed was lost" << DisplayState(Pid());
  Keys({"ctrl+w"});
  ASSERT_TRUE(NoUtilityWindow());

  // The manual, out of the way of the menu's buttons, is the active window;
  // one click on the game's Settings opens the preferences.
  Keys({"F10", "h", "Return"});
  QString help;
  ASSERT_TRUE(WaitFor([&] { return !(help = WindowNamed("Veltane Help")).isEmpty(); }, 15000)) << "no help";
  RunTool("xdotool", {"windowmove", help, "0", "0"});
  QThread::msleep(1000);
  QuickClick(OnScreen(place, settings->x, settings->y));
  EXPECT_TRUE(WaitFor([&] { return !WindowNamed("General").isEmpty(); }, 10000))
      << "the first click on the game was lost" << DisplayState(Pid());
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/utility-windows-first-click.png");
}

// Ctrl+? with the help window open behind the game brings that window
// forward with the keyboard; no second help window opens.
TEST_F(UtilityWindowsProgramTest, ASecondHelpShortcutBringsTheOpenHelpWindowForward) {
  StartAtTheMenu("help-again");
  auto helpWindows = [&] {
    QStringList found;
    for (const QString& id : UtilityWindows(Pid()))
      if (QString::fromUtf8(RunTool("xdotool", {"getwindowname", id})).trimmed() == "Veltane Help") found << id;
    return found;
  };
  auto keyboardIn = [] { return QString::fromUtf8(RunTool("xdotool", {"getwindowfocus", "getwindowname"}).trimmed()); };
  QuickClick(OnScreen(place, 60, 560));
  QThread::msleep(500);
  Keys({"ctrl+question"});
  ASSERT_TRUE(WaitFor([&] { return helpWindows().size() == 1; }, 15000)) << "no help" << DisplayState(Pid());
  const QString help = helpWindows().first();
  // Out of the way of the game, which then takes the keyboard.
  RunTool("xdotool", {"windowmove", help, "0", "0"});
  QThread::msleep(1000);
  QuickClick(OnScreen(place, 700, 560));
  ASSERT_TRUE(WaitFor([&] { return keyboardIn() != "Veltane Help"; }, 10000)) << DisplayState(Pid());

  Keys({"ctrl+question"});
  EXPECT_TRUE(WaitFor([&] { return keyboardIn() == "Veltane Help"; }, 10000))
      << "the help window did not come forward" << DisplayState(Pid());
  QThread::msleep(1000);
  EXPECT_EQ(helpWindows(), QStringList{help}) << "a second help window opened";
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/utility-windows-help-again.png");
}

// The pop-up's Edit menu over the game, where nothing can be edited: its
// editing items are off, so the keyboard's first stop in it is Preferences.
TEST_F(UtilityWindowsProgramTest, ThePopUpsEditMenuOffersNothingToEditOverTheGame) {
  StartAtTheMenu("menus");
  QuickClick(OnScreen(place, 60, 560));
  QThread::msleep(500);
  Keys({"F10", "e"});
  QThread::msleep(500);
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/utility-windows-edit-menu.png");
  Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return !WindowNamed("General").isEmpty(); }, 10000))
      << "the first item of the Edit menu was one that cannot act";
}

}  // namespace
