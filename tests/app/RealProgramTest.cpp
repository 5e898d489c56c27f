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
#include <QRect>
#include <QSize>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace programdriver;

// The program with its state folder (where crash reports lie) in the home.
Program StartProgramWithStateIn(const QString& home) {
  Environment().insert("XDG_STATE_HOME", home + "/state");
  Program program = StartProgram(home);
  Environment().remove("XDG_STATE_HOME");
  return program;
}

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

  const auto program = StartProgramWithStateIn(home);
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

// A copy of the program whose weapons script gives the starting net an idle
// frame repeated more often than a sequence may hold: the catalogues take
// it at start-up, the click on "Play" builds the weapon. That shows the
// content message (not the crash report), the menu comes back, and the
// program goes on and quits with status 0.
TEST_F(RealProgramTest, ADamagedStartingWeaponShowsTheContentMessageAtPlayAndTheMenuFollows) {
  const auto play = ScriptButtonOf("menu", "game"), quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(play && quit);
  const std::filesystem::path built = std::filesystem::path(VELTANE_APP_EXECUTABLE).parent_path();
  const std::filesystem::path copy = std::filesystem::path(VELTANE_TEST_OUTPUT) / "damaged-weapon-program";
  std::filesystem::remove_all(copy);
  std::filesystem::create_directories(copy);
  for (const char* name : {"veltane", "veltane-display-guardian"})
    std::filesystem::copy(built / name, copy / name);
  std::filesystem::copy(built / "resources", copy / "resources",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  {
    const std::filesystem::path weapons = copy / "resources" / "scripts" / "weapons.xml";
    std::ifstream in(weapons);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t net = text.find("<name>net</name>");
    ASSERT_NE(net, std::string::npos);
    const std::size_t frame = text.find("<frame ", text.find("name=\"idle\"", net));
    ASSERT_NE(frame, std::string::npos);
    text.insert(frame + 7, "repeat=\"2147483648\" ");
    std::filesystem::remove(weapons);
    std::ofstream(weapons) << text;
  }
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/damaged-weapon-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home);
  const auto program = StartProgramAt(QString::fromStdString((copy / "veltane").string()), home);
  ASSERT_TRUE(program) << "the program did not start";
  QProcess& game = *program;
  const QString save = QString(VELTANE_TEST_OUTPUT) + "/damaged-weapon-%1.png";
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
  QThread::msleep(2000);
  ASSERT_TRUE(ClickUntil(place, *play, [&](const QImage& i) { return !IsMenu(i, place); }, shot));
  QThread::msleep(1000);
  Screenshot().save(save.arg("message"));
  EXPECT_TRUE(WindowNamed("Veltane has crashed!").isEmpty()) << "the crash report";
  ASSERT_EQ(game.state(), QProcess::Running);
  // The message's OK, then the menu again.
  RunTool("xdotool", {"key", "Return"});
  const bool menu = WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 30000);
  shot.save(save.arg(menu ? "menu" : "no-menu"));
  ASSERT_TRUE(menu) << "no menu after the message";
  ASSERT_TRUE(ClickQuitUntilEnded(game, place, *quit)) << "the program did not quit";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);
  QDir(home).removeRecursively();
  std::filesystem::remove_all(copy);
}

// On a wide screen the game stands between two bars, black on the screen
// however the window's image is kept: here without the X server's shared
// memory, so the image lies in the program's own heap, and with every
// block the heap hands out filled first, as memory used before would be
// (fresh shared memory happens to be zero, so bars nobody paints would
// still look black there). Right-clicks on the bars open nothing, on the
// game the menu bar's pop-up, as ever.
TEST(WideScreenProgramTest, TheBarsBesideTheGameAreBlackWhateverTheWindowsMemoryHeld) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  OwnDisplay display;
  ASSERT_TRUE(display.Start("Xvfb", {"-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}));
  const wndMain::Placement place = wndMain::PlaceFor(1920, 1080);
  ASSERT_EQ(place.left, 240);
  const auto quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(quit);
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/wide-screen-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home);
  Environment().insert("QT_XCB_NO_MITSHM", "1");
  Environment().insert("MALLOC_PERTURB_", "85");
  const auto program = StartProgram(home);
  Environment().remove("QT_XCB_NO_MITSHM");
  Environment().remove("MALLOC_PERTURB_");
  ASSERT_TRUE(program) << "the program did not start";
  QImage shot;
  const bool menu = WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000);
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/wide-screen-menu.png");
  ASSERT_TRUE(menu) << "no menu";
  ASSERT_EQ(shot.size(), QSize(1920, 1080));
  // The first pixel of the bars that is not black, if any.
  auto notBlack = [](const QImage& image) -> std::string {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (x == 240) x = 1680;
        if ((image.pixel(x, y) & 0xFFFFFFu) != 0)
          return std::to_string(x) + "," + std::to_string(y) + " is #" +
                 QString::number(image.pixel(x, y) & 0xFFFFFFu, 16).toStdString();
      }
    }
    return {};
  };
  EXPECT_EQ(notBlack(shot), "");

  // A window over them all, gone again.
  QProcess cover;
  cover.setProcessEnvironment(Environment());
  cover.start("xclock", {"-geometry", "1920x1080+0+0"});
  if (cover.waitForStarted(10000)) {
    WaitFor([&] { return !WindowOf(cover.processId()).isEmpty(); }, 30000);
    cover.kill();
    cover.waitForFinished();
    EXPECT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 30000)) << "the menu did not come back";
    EXPECT_EQ(notBlack(shot), "") << "uncovered";
  }

  // A right-click on a bar opens nothing; on the game, the pop-up.
  const QString game = WindowOf(program->processId());
  auto rightClick = [](int x, int y) {
    RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    QThread::msleep(300);
    RunTool("xdotool", {"click", "3"});
  };
  auto popUpShown = [&] {
    const QString shown = QString::fromUtf8(RunTool("xdotool", {"search", "--onlyvisible", "--pid",
                                                                QString::number(program->processId())}));
    // A pop-up is a small window of its own; the game's are as high or as
    // wide as the screen.
    for (const QString& w : shown.split('\n', Qt::SkipEmptyParts)) {
      const QRect g = WindowGeometry(w);
      if (w != game && g.width() < 600 && g.height() < 600 && g.height() > 60) return true;
    }
    return false;
  };
  rightClick(100, 540);
  QThread::msleep(1500);
  EXPECT_FALSE(popUpShown()) << "a right-click on a bar opened a pop-up";
  rightClick(1820, 900);
  QThread::msleep(1500);
  EXPECT_FALSE(popUpShown()) << "a right-click on a bar opened a pop-up";
  rightClick(500, 900);
  EXPECT_TRUE(WaitFor(popUpShown, 10000)) << "a right-click on the game opened no pop-up";
  RunTool("xdotool", {"key", "Escape"});

  RunTool("xdotool", {"key", "ctrl+q"});
  ASSERT_TRUE(program->waitForFinished(60000)) << "Control-Q did not quit";
  EXPECT_EQ(program->exitCode(), 0);
  QDir(home).removeRecursively();
}

}  // namespace

namespace {

// The X server going away while the game runs (a session ended with the
// game still open) ends the program with the toolkit's status 1, as a lost
// display should: not a crash of its own on the way out, which left a
// crash report the next start offered to send. The toolkit ends the
// process from inside the event loop, so whatever the exit handlers free
// runs with the toolkit half torn down.
TEST(LostDisplayProgramTest, TheServerGoingAwayEndsTheProgramWithoutACrashReport) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  auto display = std::make_unique<OwnDisplay>();
  ASSERT_TRUE(display->Start());
  const QImage screen = Screenshot();
  ASSERT_FALSE(screen.isNull());
  const wndMain::Placement place = wndMain::PlaceFor(screen.width(), screen.height());
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/lost-display-home";
  QDir(home).removeRecursively();
  const QString reports = home + "/state/veltane/DiagnosticReports";
  const auto program = StartProgramWithStateIn(home);
  ASSERT_TRUE(program) << "the program did not start";
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
  // Past the menu's fade-in, with every window of the game made.
  QThread::msleep(3000);

  display.reset();
  ASSERT_TRUE(program->waitForFinished(60000)) << "the program outlived its display";
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "the program crashed as its display went";
  EXPECT_EQ(program->exitCode(), 1);
  const QStringList left = QDir(reports).entryList(QDir::Files);
  EXPECT_TRUE(left.isEmpty()) << "a crash report was left: " << left.join(", ").toStdString();
  QDir(home).removeRecursively();
}

}  // namespace
