// The display-mode switch on a real X server: an Xorg server with the dummy
// video driver, whose monitor runs at 1280 x 1024 and offers 800 x 600 too,
// driven from outside as a user would (ProgramDriver.h). The game puts the
// monitor into 800 x 600 and covers it; the user's mode and screen size come
// back when the game loses the focus, when it quits, and when it is killed
// (through the guardian); the game takes its mode again when it gets the
// focus back, and never takes the focus itself.

#include "ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using namespace programdriver;

// The monitor's modes; the first is in force when the server starts.
constexpr char kXorgConf[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024" "800x600"
  EndSubSection
EndSection
)";

struct DisplayState {
  QSize screen;   // the X screen's size
  QSize monitor;  // the mode the monitor shows
  friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

std::ostream& operator<<(std::ostream& os, const DisplayState& s) {
  return os << "screen " << s.screen.width() << "x" << s.screen.height() << ", monitor " << s.monitor.width() << "x"
            << s.monitor.height();
}

DisplayState ReadDisplay() {
  const QString out = QString::fromUtf8(RunTool("xrandr", {"--current"}));
  DisplayState s;
  const auto screen = QRegularExpression(R"(current (\d+) x (\d+))").match(out);
  if (screen.hasMatch()) s.screen = QSize(screen.captured(1).toInt(), screen.captured(2).toInt());
  const auto monitor = QRegularExpression(R"( connected (?:primary )?(\d+)x(\d+)\+)").match(out);
  if (monitor.hasMatch()) s.monitor = QSize(monitor.captured(1).toInt(), monitor.captured(2).toInt());
  return s;
}

const DisplayState kUsers{{1280, 1024}, {1280, 1024}};
const DisplayState kGames{{800, 600}, {800, 600}};

QSize WindowSize(const QString& window) {
  const auto m = QRegularExpression(R"(Geometry: (\d+)x(\d+))")
                     .match(QString::fromUtf8(RunTool("xdotool", {"getwindowgeometry", window})));
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

bool GuardianLeft() {
  return !RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
              .trimmed()
              .isEmpty();
}

class RealDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xorg") || !Have("xrandr") || !Have("xdotool") || !Have("xwd") || !Have("xclock"))
      GTEST_SKIP() << "Xorg with the dummy driver, xrandr, xdotool, xwd and xclock are needed "
                      "(tools/setup-deps.sh installs them)";
    if (geteuid() != 0) GTEST_SKIP() << "an Xorg server with a configuration of the test's own needs root";
    const QString dir = QString(VELTANE_TEST_OUTPUT) + "/real-display";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile conf(dir + "/xorg.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(kXorgConf);
    conf.close();
    // Shares the console it is started from and switches none, and reads no
    // input device: a developer's desktop on the same machine is left alone.
    ASSERT_TRUE(display.Start("Xorg", {"-config", conf.fileName(), "-sharevts", "-novtswitch", "-keeptty", "-noreset",
                                       "-nolisten", "tcp", "-logfile", dir + "/Xorg.log"}))
        << "the Xorg server did not start; see " << dir.toStdString() << "/Xorg.log";
    ASSERT_EQ(ReadDisplay(), kUsers);
    home = dir + "/home";
    QDir().mkpath(home);
  }

  OwnDisplay display;
  QString home;
  const wndMain::Placement place = wndMain::PlaceFor(800, 600);
};

TEST_F(RealDisplayTest, TheGameTakesItsModeWhileActiveAndGivesTheUsersBackOnLeavingAndQuitting) {
  const auto quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(quit);
  const auto program = StartProgram(home);
  ASSERT_TRUE(program) << "the program did not start";
  const qint64 pid = program->processId();

  // The game's mode, with the screen shrunk to it: the pointer cannot
  // wander where the monitor does not look.
  EXPECT_TRUE(WaitFor([&] { return ReadDisplay() == kGames; }, 60000)) << ReadDisplay();
  QString game;
  ASSERT_TRUE(WaitFor([&] { return !(game = WindowOf(pid)).isEmpty(); }, 60000)) << "no window";
  // The window covers the monitor and the menu stands at its own size.
  EXPECT_TRUE(WaitFor([&] { return WindowSize(game) == QSize(800, 600); }, 30000)) << "the window is not 800 x 600";
  QImage shot;
  const bool menu = WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000);
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/real-display-menu.png");
  ASSERT_TRUE(menu) << "no menu at 800 x 600";

  // Another program takes the focus: the user's mode comes back, the game
  // window covers the screen in it, and the focus stays where it went.
  QProcess clock;
  clock.setProcessEnvironment(Environment());
  clock.start("xclock", {"-geometry", "120x120+20+20"});
  ASSERT_TRUE(clock.waitForStarted(10000));
  QString other;
  ASSERT_TRUE(WaitFor([&] { return !(other = WindowOf(clock.processId())).isEmpty(); }, 30000));
  RunTool("xdotool", {"windowfocus", "--sync", other});
  EXPECT_TRUE(WaitFor([&] { return ReadDisplay() == kUsers; }, 30000)) << ReadDisplay();
  EXPECT_TRUE(WaitFor([&] { return WindowSize(game) == QSize(1280, 1024); }, 30000)) << "the window did not follow";
  QThread::msleep(2000);
  EXPECT_EQ(QString::fromUtf8(RunTool("xdotool", {"getwindowfocus"})).trimmed().toStdString(), other.toStdString())
      << "the game took the focus back";
  EXPECT_EQ(ReadDisplay(), kUsers);

  // Back to the game: its mode again.
  RunTool("xdotool", {"windowfocus", "--sync", game});
  EXPECT_TRUE(WaitFor([&] { return ReadDisplay() == kGames; }, 30000)) << ReadDisplay();
  EXPECT_TRUE(WaitFor([&] { return WindowSize(game) == QSize(800, 600); }, 30000));
  clock.kill();
  clock.waitForFinished();

  // The menu's Quit: status 0, the user's mode, nothing left behind.
  bool ended = false;
  for (int tries = 0; tries < 4 && !ended; ++tries) {
    RunTool("xdotool", {"windowfocus", "--sync", game});
    Click(place, *quit);
    ended = program->waitForFinished(20000);
  }
  ASSERT_TRUE(ended) << "the program did not quit";
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(ReadDisplay(), kUsers);
  EXPECT_FALSE(GuardianLeft());
}

// A game that dies without its quit work (a kill) still gives the user's
// mode back, through its guardian; one ended by SIGTERM does it itself.
// A fatal signal (here sent from outside; a fault arrives the same way) is
// caught to write the crash report, and still ends the game as the signal
// does: the guardian puts the user's mode back.
TEST_F(RealDisplayTest, TheUsersModeComesBackWhenTheGameIsKilledOrTerminated) {
  for (int sig : {SIGKILL, SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(sig == SIGKILL ? "SIGKILL" : sig == SIGTERM ? "SIGTERM" : "SIGSEGV");
    const auto program = StartProgram(home);
    ASSERT_TRUE(program) << "the program did not start";
    ASSERT_TRUE(WaitFor([&] { return ReadDisplay() == kGames; }, 60000)) << ReadDisplay();
    ::kill(pid_t(program->processId()), sig);
    ASSERT_TRUE(program->waitForFinished(60000));
    EXPECT_TRUE(WaitFor([&] { return ReadDisplay() == kUsers; }, 30000)) << ReadDisplay();
    EXPECT_TRUE(WaitFor([&] { return !GuardianLeft(); }, 30000)) << "the guardian is still running";
  }
}

}  // namespace
