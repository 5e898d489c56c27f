// The real program's settings, driven from outside as a user would: the
// menu's Settings opens the preferences window over the full-screen game
// with the pointer shown on it; switching music off and closing the window
// leaves the choice in the preference file, the game running on its menu
// and the pointer hidden again over the game.

#include "PointerState.h"
#include "ProgramDriver.h"
#include "WindowDriver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace programdriver;

void MoveTo(int x, int y) {
  RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
  QThread::msleep(300);
  RunTool("xdotool", {"mousemove", QString::number(x + 1), QString::number(y)});
  QThread::msleep(500);
}

std::string Display() { return Environment().value("DISPLAY").toStdString(); }

class PreferencesProgramTest : public ProgramOnOwnDisplay {};

TEST_F(PreferencesProgramTest, MusicSwitchedOffFromTheMenuIsStoredAndTheGameGoesOn) {
  const QString save = QString(VELTANE_TEST_OUTPUT) + "/preferences-program-%1.png";
  const auto settings = ScriptButtonOf("menu", "settings"), quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(settings && quit) << "the menu offers no Settings or no Quit";

  const QString home = QString(VELTANE_TEST_OUTPUT) + "/preferences-program-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home);
  const auto program = StartProgram(home);
  ASSERT_TRUE(program) << "the program did not start";
  QProcess& game = *program;
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
  QThread::msleep(2000);

  // Settings: the window stands over the game, titled by its first pane.
  QString window;
  for (int tries = 0; tries < 6 && window.isEmpty(); ++tries) {
    Click(place, *settings);
    WaitFor([&] { return !(window = WindowNamed("General")).isEmpty(); }, 5000);
  }
  ASSERT_FALSE(window.isEmpty()) << "no preferences window";
  Screenshot().save(save.arg("open"));
  const QRect g = WindowGeometry(window);
  // The General pane's content is 221 high at the window's bottom; "Enable
  // music" is its first box, 14 from its top.
  const int contentTop = g.y() + g.height() - 221;
  MoveTo(g.x() + 28, contentTop + 24);
  EXPECT_TRUE(PointerShown(Display())) << "the pointer is hidden over the window";

  // The program keeps its preferences in the configuration folder it is given.
  const QString file = home + "/config/veltane/veltane.plist";
  auto musicStoredOff = [&] {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(f.readAll()).contains(QRegularExpression("<key>MusicEnabled</key>\\s*<false"));
  };
  RunTool("xdotool", {"mousedown", "1"});
  QThread::msleep(200);
  RunTool("xdotool", {"mouseup", "1"});
  EXPECT_TRUE(WaitFor(musicStoredOff, 10000)) << "the click on Enable music was not stored";

  // Closed with its menu command's shortcut: gone, the game still runs and
  // hides the pointer over its surface again.
  RunTool("xdotool", {"key", "ctrl+w"});
  EXPECT_TRUE(WaitFor([&] { return WindowNamed("General").isEmpty(); }, 10000)) << "the window did not close";
  const QPoint onGame = OnScreen(place, 150, 150);
  MoveTo(onGame.x(), onGame.y());
  EXPECT_TRUE(WaitFor([] { return !PointerShown(Display()); }, 10000)) << "the pointer shows over the game";
  EXPECT_EQ(game.state(), QProcess::Running);
  EXPECT_TRUE(musicStoredOff());
  EXPECT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 20000));
  shot.save(save.arg("closed"));

  ASSERT_TRUE(ClickQuitUntilEnded(game, place, *quit)) << "the program did not quit";
  EXPECT_EQ(game.exitCode(), 0);
}

// The preferences command over a game in play: the window comes up at
// once and the game waits, paused, until it is closed and after.
TEST_F(PreferencesProgramTest, PreferencesOverAGamePauseIt) {
  const auto play = ScriptButtonOf("menu", "game");
  ASSERT_TRUE(play);
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/preferences-program-game-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home);
  const auto program = StartProgram(home);
  ASSERT_TRUE(program) << "the program did not start";
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
  QThread::msleep(2000);
  const QImage menu = Screenshot();
  ASSERT_TRUE(ClickUntil(place, *play, [&](const QImage& i) { return IsPlay(i, menu, place); }, shot)) << "no game";
  QThread::msleep(2000);

  QString window;
  for (int tries = 0; tries < 4 && window.isEmpty(); ++tries) {
    RunTool("xdotool", {"keydown", "ctrl"});
    RunTool("xdotool", {"keydown", "comma"});
    QThread::msleep(500);
    RunTool("xdotool", {"keyup", "comma"});
    RunTool("xdotool", {"keyup", "ctrl"});
    WaitFor([&] { return !(window = WindowNamed("General")).isEmpty(); }, 5000);
  }
  ASSERT_FALSE(window.isEmpty()) << "Control-comma opened no preferences window";
  // Out of the way of the pause menu's buttons.
  RunTool("xdotool", {"windowmove", window, "0", "720"});
  EXPECT_TRUE(WaitFor([&] { return IsPause(shot = Screenshot(), menu, place); }, 10000)) << "the game goes on";
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/preferences-program-over-game.png");
  RunTool("xdotool", {"key", "ctrl+w"});
  EXPECT_TRUE(WaitFor([&] { return WindowNamed("General").isEmpty(); }, 10000));
  EXPECT_TRUE(IsPause(Screenshot(), menu, place)) << "closing the window resumed the game by itself";
  EXPECT_EQ(program->state(), QProcess::Running);
}

// The Debug pane, shown only with Alt held as the window opens, was the
// last one used: the next opening without Alt shows the General pane (the
// window titled by it), never a pane whose button the toolbar lacks.
TEST_F(PreferencesProgramTest, AfterTheDebugPaneTheNextOpeningWithoutAltShowsGeneral) {
  const auto settings = ScriptButtonOf("menu", "settings"), quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(settings && quit);
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/preferences-program-debug-home";
  QDir(home).removeRecursively();
  ASSERT_TRUE(WritePreferences(home, QByteArray(kNoChecks) +
                                         "<key>WindowPreferences</key><dict><key>LastPanel</key>"
                                         "<integer>2</integer></dict>\n"));
  const auto program = StartProgram(home);
  ASSERT_TRUE(program) << "the program did not start";
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
  QThread::msleep(2000);

  QString general, debug;
  for (int tries = 0; tries < 6 && general.isEmpty() && debug.isEmpty(); ++tries) {
    Click(place, *settings);
    WaitFor([&] { return !(general = WindowNamed("General")).isEmpty() || !(debug = WindowNamed("Debug")).isEmpty(); },
            5000);
  }
  QThread::msleep(1000);
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/preferences-program-after-debug.png");
  EXPECT_TRUE(debug.isEmpty()) << "the window opened on the Debug pane without Alt";
  ASSERT_FALSE(general.isEmpty()) << "no preferences window on the General pane";
  RunTool("xdotool", {"key", "ctrl+w"});
  EXPECT_TRUE(WaitFor([&] { return WindowNamed("General").isEmpty(); }, 10000));
  ASSERT_TRUE(ClickQuitUntilEnded(*program, place, *quit)) << "the program did not quit";
}

}  // namespace
