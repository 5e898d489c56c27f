// The real program, started as its own process on an X server of the
// test's own and driven from outside (ProgramDriver.h): into a game through
// the menu's "Play", back to the menu through the pause menu's "Main Menu",
// and out through the menu's "Quit". It must end with status 0, leave no
// process behind, and draw frames that are not black (the screenshots are
// kept in the build folder).

#include "ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

namespace {

using namespace programdriver;

class RealProgramTest : public ProgramOnOwnDisplay {};

TEST_F(RealProgramTest, PlaysFromTheMenuIntoAGameAndQuitsThroughTheMenu) {
  const QString save = QString(VELTANE_TEST_OUTPUT) + "/real-program-%1.png";
  const auto play = ScriptButtonOf("menu", "game"), quit = ScriptButtonOf("menu", "quit"),
             back = ScriptButtonOf("pause", "menu");
  ASSERT_TRUE(play && quit && back) << "the screens script lacks the menu's Play or Quit or the pause menu's Main Menu";

  // Preferences of the test's own: the player's are not touched.
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/real-program-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home);
  const auto program = StartProgram(home);
  ASSERT_TRUE(program) << "the program did not start";
  QProcess& game = *program;
  const qint64 pid = game.processId();

  // The loading screen, then the menu, drawn and not black.
  ASSERT_TRUE(WaitFor([&] { return !WindowOf(pid).isEmpty(); }, 60000)) << "no window";
  QImage shot;
  const bool menuShown = WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000);
  shot.save(save.arg(menuShown ? "menu" : "no-menu"));
  ASSERT_TRUE(menuShown) << "lit: " << Lit(shot);
  EXPECT_GT(Lit(shot), 0.5);
  // Wait for the menu to stand still (it fades in over the loading screen).
  QThread::msleep(2000);
  const QImage menu = Screenshot();

  // "Play": the play screen with its heads-up display.
  const bool started = ClickUntil(place, *play, [&](const QImage& i) { return IsPlay(i, menu, place); }, shot);
  if (!started) shot.save(save.arg("no-game"));
  ASSERT_TRUE(started) << "no game";
  QThread::msleep(3000);
  shot = Screenshot();
  shot.save(save.arg("game"));
  EXPECT_GT(Lit(shot), 0.2);
  EXPECT_EQ(game.state(), QProcess::Running);

  // Esc pauses the game.
  bool paused = false;
  for (int tries = 0; tries < 5 && !paused; ++tries) {
    RunTool("xdotool", {"keydown", "Escape"});
    QThread::msleep(1000);
    RunTool("xdotool", {"keyup", "Escape"});
    paused = WaitFor([&] { return IsPause(shot = Screenshot(), menu, place); }, 10000);
  }
  ASSERT_TRUE(paused) << "Esc did not pause the game";
  shot.save(save.arg("pause"));

  // The pause menu's "Main Menu", then the menu's "Quit".
  ASSERT_TRUE(ClickUntil(place, *back, [&](const QImage& i) { return IsMenu(i, place); }, shot)) << "no way back";
  ASSERT_TRUE(ClickQuitUntilEnded(game, place, *quit)) << "the program did not quit";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);
  // Nothing of it is left: neither the game nor a display guardian of its
  // display.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                  .trimmed()
                  .isEmpty());
}

// A quick tap of Control-Q (pressed and let go at once, as a player types
// it) quits the program the orderly way from the high scores, where it once
// froze the screen, and from the middle of a game, where it was ignored.
TEST_F(RealProgramTest, ATapOfControlQQuitsFromTheHighScoresAndFromAGame) {
  const auto play = ScriptButtonOf("menu", "game"), scores = ScriptButtonOf("menu", "scores"),
             back = ScriptButtonOf("scores", "menu");
  ASSERT_TRUE(play && scores && back);
  struct Case {
    const char* name;
    const ScriptButton& button;
  } cases[] = {{"high scores", *scores}, {"game", *play}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto program = StartProgram();
    ASSERT_TRUE(program) << "the program did not start";
    QProcess& game = *program;
    QImage shot;
    ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000));
    QThread::msleep(2000);
    const QImage menu = Screenshot();
    const bool there = ClickUntil(
        place, c.button,
        [&](const QImage& i) {
          return &c.button == &*play ? IsPlay(i, menu, place) : ButtonShown(i, place, *back);
        },
        shot);
    ASSERT_TRUE(there);
    QThread::msleep(1000);
    RunTool("xdotool", {"key", "ctrl+q"});
    const bool ended = game.waitForFinished(30000);
    ASSERT_TRUE(ended) << "Control-Q did not quit";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
  }
}

// SIGTERM and SIGINT in the middle of a game end the program the orderly
// way: the quit work runs and the status is 0, with nothing left behind.
TEST_F(RealProgramTest, ASignalDuringAGameEndsTheProgramTheOrderlyWay) {
  const auto play = ScriptButtonOf("menu", "game");
  ASSERT_TRUE(play);
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    const auto program = StartProgram();
    ASSERT_TRUE(program) << "the program did not start";
    QProcess& game = *program;
    const qint64 pid = game.processId();
    QImage shot;
    ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000));
    QThread::msleep(2000);
    const QImage menu = Screenshot();
    bool playing = false;
    for (int tries = 0; tries < 6 && !playing; ++tries) {
      Click(place, *play);
      playing = WaitFor([&] { return IsPlay(shot = Screenshot(), menu, place); }, 10000);
    }
    ASSERT_TRUE(playing);
    ::kill(pid_t(pid), sig);
    const bool ended = game.waitForFinished(60000);
    if (!ended) {
      game.kill();
      game.waitForFinished();
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
    EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                    .trimmed()
                    .isEmpty());
  }
}

}  // namespace

namespace {

// What lies in the crash reports folder under a report's name never holds
// the start: a FIFO nobody writes (opening it once blocked before any
// window), a gigabyte (once read whole) and a link are met with the menu.
// The FIFO and the link go, the link's target stays, the folder is made
// the user's alone, and the program quits the orderly way.
TEST_F(RealProgramTest, AFifoAGigabyteAndALinkAmongTheCrashReportsHoldNoStartUp) {
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/crash-reports-home";
  QDir(home).removeRecursively();
  const QString reports = home + "/state/veltane/DiagnosticReports";
  ASSERT_TRUE(QDir().mkpath(reports));
  ASSERT_TRUE(QFile::setPermissions(reports, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther));
  const std::string fifo = (reports + "/Veltane_fifo.crash").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    QFile huge(reports + "/Veltane_huge.crash");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("Version: 0.0.1\n");
    ASSERT_TRUE(huge.resize(qint64(1) << 30));  // sparse: costs no disk
  }
  const QString target = home + "/elsewhere.txt";
  {
    QFile outside(target);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("Version: 0.0.1\n");
  }
  ASSERT_TRUE(QFile::link(target, reports + "/Veltane_link.crash"));

  Environment().insert("XDG_STATE_HOME", home + "/state");
  const auto program = StartProgram(home);
  Environment().remove("XDG_STATE_HOME");
  ASSERT_TRUE(program) << "the program did not start";
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/crash-reports-menu.png");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(fifo)));
  EXPECT_FALSE(QFileInfo(reports + "/Veltane_link.crash").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(QFile::permissions(reports) & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
            QFile::Permissions());
  RunTool("xdotool", {"key", "ctrl+q"});
  QProcess& game = *program;
  ASSERT_TRUE(game.waitForFinished(60000)) << "Control-Q did not quit";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);
  QDir(home).removeRecursively();
}

}  // namespace
