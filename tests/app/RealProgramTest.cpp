// The real program, started as its own process on an X server of the
// test's own and driven from outside with synthetic X input (xdotool): into
// a game through the menu's "Play", back to the menu through the pause
// menu's "Main Menu", and out through the menu's "Quit". It must end with
// status 0, leave no process behind, and draw frames that are not black
// (the screenshots are kept in the build folder). Which screen is up is
// read from the screenshots: the green buttons stand in rows that tell the
// menu from the loading screen and the pause menu, and the play screen's
// heads-up strip is dark where the menu shows the sky.

#include "ScreenLayout.h"

#include "app/wndMain.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// The display the program and the tools use: an X server of the test's own,
// so that windows of tests running beside it cannot take the clicks.
QProcessEnvironment& Environment() {
  static QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  return env;
}

class OwnDisplay {
 public:
  // The server picks a free display number itself and writes it on its
  // standard output once it takes connections: two tests starting at once
  // can never end up on one server.
  bool Start() {
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    if (!server_.waitForStarted(10000)) return false;
    QByteArray out;
    QDeadlineTimer up(30000);
    while (!out.contains('\n') && server_.state() == QProcess::Running && !up.hasExpired()) {
      server_.waitForReadyRead(200);
      out += server_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok || server_.state() != QProcess::Running) return false;
    Environment().insert("DISPLAY", QString(":%1").arg(number));
    Environment().remove("XAUTHORITY");
    return true;
  }
  ~OwnDisplay() {
    server_.terminate();
    if (!server_.waitForFinished(10000)) {
      server_.kill();
      server_.waitForFinished();
    }
  }

 private:
  QProcess server_;
};

QByteArray RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.setProcessEnvironment(Environment());
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return p.readAllStandardOutput();
}

bool Have(const char* tool) { return !RunTool("sh", {"-c", QString("command -v ") + tool}).trimmed().isEmpty(); }

uint32_t BigEndian(const uchar* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The whole screen through xwd (32-bit TrueColor dumps, as Xvfb and every
// 24-bit display give them).
QImage Screenshot() {
  const QByteArray dump = RunTool("xwd", {"-root", "-silent"});
  if (dump.size() < 100) return {};
  const auto* d = reinterpret_cast<const uchar*>(dump.constData());
  const uint32_t headerSize = BigEndian(d), width = BigEndian(d + 16), height = BigEndian(d + 20);
  const uint32_t bitsPerPixel = BigEndian(d + 44), bytesPerLine = BigEndian(d + 48), colours = BigEndian(d + 76);
  const qsizetype offset = headerSize + colours * 12;
  if (bitsPerPixel != 32 || dump.size() < offset + qsizetype(bytesPerLine) * height) return {};
  QImage image(int(width), int(height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(image.scanLine(int(y)), d + offset + qsizetype(y) * bytesPerLine, width * 4);
  return image;
}

// The share of pixels that are not black.
double Lit(const QImage& image) {
  if (image.isNull()) return 0;
  int64_t lit = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if ((image.pixel(x, y) & 0xffffff) != 0) ++lit;
  return double(lit) / (double(image.width() / 4) * double(image.height() / 4));
}

// A pixel of a button's green face.
bool Green(QRgb p) { return qGreen(p) >= 90 && qGreen(p) > qRed(p) + 25 && qGreen(p) > qBlue(p) + 25; }

QPoint OnScreen(const wndMain::Placement& place, int x, int y) {
  return {place.left + int(x * place.scale), place.top + int(y * place.scale)};
}

// Whether the button stands there: its face left and right of its caption.
bool ButtonShown(const QImage& image, const wndMain::Placement& place, const ScriptButton& b) {
  if (image.isNull()) return false;
  for (int dx : {-95, -88, -80, 80, 88, 95}) {
    const QPoint p = OnScreen(place, b.x + dx, b.y);
    if (!image.valid(p) || !Green(image.pixel(p))) return false;
  }
  return true;
}

// Whether the strip along the top of the playfield, where the play screen
// puts its heads-up display, looks other than on the menu (whose backdrop
// shows the sky there; the loading screen shares that backdrop).
bool TopDiffers(const QImage& image, const QImage& menu, const wndMain::Placement& place) {
  if (image.isNull() || menu.isNull() || image.size() != menu.size()) return false;
  int differ = 0, all = 0;
  for (int y = 4; y <= 40; y += 12) {
    for (int x = 20; x < 800; x += 40) {
      const QPoint p = OnScreen(place, x, y);
      if (!image.valid(p)) continue;
      const QRgb a = image.pixel(p), b = menu.pixel(p);
      ++all;
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 40) ++differ;
    }
  }
  return all > 0 && differ * 2 > all;
}

// A screen whose buttons are all shown.
bool Shows(const QImage& image, const wndMain::Placement& place, const std::string& screen) {
  const auto buttons = ScriptButtons(screen);
  if (buttons.empty()) return false;
  for (const ScriptButton& b : buttons)
    if (!ButtonShown(image, place, b)) return false;
  return true;
}

// The menu: all its buttons (the loading screen shows none, the pause menu
// others).
bool IsMenu(const QImage& image, const wndMain::Placement& place) { return Shows(image, place, "menu"); }
// The pause menu over the game.
bool IsPause(const QImage& image, const QImage& menu, const wndMain::Placement& place) {
  return TopDiffers(image, menu, place) && Shows(image, place, "pause");
}
// The play screen.
bool IsPlay(const QImage& image, const QImage& menu, const wndMain::Placement& place) {
  return TopDiffers(image, menu, place) && !Shows(image, place, "pause");
}

QString WindowOf(qint64 pid) {
  return QString::fromUtf8(RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})).section('\n', 0, 0);
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QThread::msleep(200);
  }
  return true;
}

// The program is killed when a test leaves it running (an assertion that
// failed half-way), so that nothing outlives the test.
struct KillIfRunning {
  void operator()(QProcess* game) const {
    if (game->state() != QProcess::NotRunning) {
      game->kill();
      game->waitForFinished();
    }
    delete game;
  }
};

// The real program on the test's display, without a sound device and, given
// a home folder, with its preferences there; null when it did not start.
std::unique_ptr<QProcess, KillIfRunning> StartProgram(const QString& home = {}) {
  std::unique_ptr<QProcess, KillIfRunning> game(new QProcess);
  QProcessEnvironment env = Environment();
  env.insert("SDL_AUDIODRIVER", "dummy");
  if (!home.isEmpty()) {
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
  }
  game->setProcessEnvironment(env);
  game->setProcessChannelMode(QProcess::ForwardedChannels);
  game->start(VELTANE_APP_EXECUTABLE, {});
  if (!game->waitForStarted(30000)) return nullptr;
  return game;
}

TEST(RealProgramTest, PlaysFromTheMenuIntoAGameAndQuitsThroughTheMenu) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  OwnDisplay display;
  ASSERT_TRUE(display.Start()) << "no X server of the test's own";
  const QImage before = Screenshot();
  ASSERT_FALSE(before.isNull());
  const auto place = wndMain::PlaceFor(before.width(), before.height());
  auto click = [&](const ScriptButton& b) {
    const int sx = OnScreen(place, b.x, b.y).x(), sy = OnScreen(place, b.x, b.y).y();
    RunTool("xdotool", {"mousemove", QString::number(sx), QString::number(sy)});
    QThread::msleep(300);
    RunTool("xdotool", {"mousemove", QString::number(sx + 1), QString::number(sy)});
    QThread::msleep(300);
    // The game reads the button's state once a frame: a press must last
    // longer than the slowest frame of a busy machine.
    RunTool("xdotool", {"mousedown", "1"});
    QThread::msleep(1000);
    RunTool("xdotool", {"mouseup", "1"});
  };
  // Clicks at the playfield point until the screen shows what is wanted: a
  // press that came while the screen was still fading in is simply lost.
  auto clickUntil = [&](const ScriptButton& b, const std::function<bool(const QImage&)>& shown, QImage& seen) {
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
      click(b);
      if (WaitFor([&] { return shown(seen = Screenshot()); }, 10000)) return true;
    }
    return false;
  };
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
  const bool started = clickUntil(*play, [&](const QImage& i) { return IsPlay(i, menu, place); }, shot);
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
  ASSERT_TRUE(clickUntil(*back, [&](const QImage& i) { return IsMenu(i, place); }, shot)) << "no way back";
  bool ended = false;
  for (int tries = 0; tries < 4 && !ended; ++tries) {
    click(*quit);
    ended = game.waitForFinished(20000);
  }
  ASSERT_TRUE(ended) << "the program did not quit";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);
  // Nothing of it is left: neither the game nor a display guardian of its
  // display.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                  .trimmed()
                  .isEmpty());
}

// SIGTERM and SIGINT in the middle of a game end the program the orderly
// way: the quit work runs and the status is 0, with nothing left behind.
TEST(RealProgramTest, ASignalDuringAGameEndsTheProgramTheOrderlyWay) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  OwnDisplay display;
  ASSERT_TRUE(display.Start()) << "no X server of the test's own";
  const QImage before = Screenshot();
  ASSERT_FALSE(before.isNull());
  const auto place = wndMain::PlaceFor(before.width(), before.height());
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
      const QPoint p = OnScreen(place, play->x, play->y);
      RunTool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
      QThread::msleep(300);
      RunTool("xdotool", {"mousemove", QString::number(p.x() + 1), QString::number(p.y())});
      RunTool("xdotool", {"mousedown", "1"});
      QThread::msleep(1000);
      RunTool("xdotool", {"mouseup", "1"});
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
