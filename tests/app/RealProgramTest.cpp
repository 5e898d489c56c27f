// The real program, started as its own process on the test's display and
// driven from outside with synthetic X input (xdotool): into a game through
// the menu's "Play", out again through the pause menu's "Quit". It must end
// with status 0, leave no process behind, and draw frames that are not
// black (the screenshots are kept in the build folder).

#include "app/wndMain.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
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
  bool Start() {
    for (int n = 200 + int(getpid() % 50); n < 320; ++n) {
      if (QFile::exists(QString("/tmp/.X%1-lock").arg(n))) continue;
      server_.start("Xvfb", {QString(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
      if (!server_.waitForStarted(10000)) return false;
      QDeadlineTimer up(20000);
      while (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) && server_.state() == QProcess::Running &&
             !up.hasExpired())
        QThread::msleep(50);
      if (server_.state() == QProcess::Running && QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
        Environment().insert("DISPLAY", QString(":%1").arg(n));
        Environment().remove("XAUTHORITY");
        return true;
      }
      server_.waitForFinished(2000);
    }
    return false;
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

// Whether the top strip of the playfield (where the play screen's heads-up
// display sits) differs between the two screenshots.
bool Different(const QImage& a, const QImage& b, const wndMain::Placement& place) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return false;
  int changed = 0;
  const int top = std::max(0, place.top), bottom = place.top + int(60 * place.scale);
  for (int y = top; y < bottom && y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 4)
      if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
  return changed > 200;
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

TEST(RealProgramTest, PlaysFromTheMenuIntoAGameAndQuitsThroughThePauseMenu) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  OwnDisplay display;
  ASSERT_TRUE(display.Start()) << "no X server of the test's own";
  const QImage before = Screenshot();
  ASSERT_FALSE(before.isNull());
  const auto place = wndMain::PlaceFor(before.width(), before.height());
  auto click = [&](int x, int y) {
    const int sx = place.left + int(x * place.scale), sy = place.top + int(y * place.scale);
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

  QProcess game;
  QProcessEnvironment env = Environment();
  env.insert("SDL_AUDIODRIVER", "dummy");
  game.setProcessEnvironment(env);
  game.setProcessChannelMode(QProcess::ForwardedChannels);
  game.start(VELTANE_APP_EXECUTABLE, {});
  ASSERT_TRUE(game.waitForStarted(30000));
  const qint64 pid = game.processId();

  // The menu: the window is up and its frames are not black.
  QString window;
  ASSERT_TRUE(WaitFor([&] { return !(window = WindowOf(pid)).isEmpty(); }, 60000));
  QImage menu;
  ASSERT_TRUE(WaitFor([&] { return Lit(menu = Screenshot()) > 0.2; }, 60000)) << "lit: " << Lit(menu);
  QThread::msleep(3000);
  menu = Screenshot();
  menu.save(QString(VELTANE_TEST_OUTPUT) + "/real-program-menu.png");

  // "Play": the play screen replaces the menu.
  RunTool("xdotool", {"windowactivate", "--sync", window});
  click(400, 270);
  QImage play;
  // The play screen's heads-up display fills the strip above the field,
  // which the menu leaves to its backdrop: its pixels change.
  ASSERT_TRUE(WaitFor([&] { return Different(play = Screenshot(), menu, place); }, 30000));
  QThread::msleep(4000);
  play = Screenshot();
  play.save(QString(VELTANE_TEST_OUTPUT) + "/real-program-game.png");
  EXPECT_GT(Lit(play), 0.2);
  EXPECT_EQ(game.state(), QProcess::Running);

  // Esc pauses; the pause menu's "Quit" ends the program.
  RunTool("xdotool", {"keydown", "Escape"});
  QThread::msleep(1000);
  RunTool("xdotool", {"keyup", "Escape"});
  QThread::msleep(1500);
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/real-program-pause.png");
  click(400, 380);
  const bool ended = game.waitForFinished(30000);
  if (!ended) {
    game.kill();
    game.waitForFinished();
  }
  ASSERT_TRUE(ended) << "the program did not quit";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);
  // Nothing of it is left: neither the game nor a display guardian.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian"}).trimmed().isEmpty());
}

}  // namespace
