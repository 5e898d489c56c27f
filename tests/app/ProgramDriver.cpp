/*
 * Gives tests their hands and eyes on a separately running program. All tools and programs are
 * started with the one shared environment, so a display has to be chosen before anything is
 * clicked or captured. Input goes out through xdotool; screenshots come back, and playfield
 * coordinates are mapped to screen pixels to sample buttons and the top strip. Since the program
 * reports nothing back, the waiting helpers poll these samples or its windows, and the clicking
 * ones repeat a press until its effect shows.
 */
#include "ProgramDriver.h"
#include "ScreenImage.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace programdriver {

namespace {

// Whether the strip along the top of the playfield, where the play screen
// puts its heads-up display, looks other than on the menu (whose backdrop
// shows the sky there; the loading screen shares that backdrop).
bool TopDiffers(const QImage& image, const QImage& menu, const wndMain::Placement& place) {
  // The comparison is pixel by pixel, so screenshots of different sizes never count as differing.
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
  // Four rows of twenty points give 80 samples when all lie on the screen, so at least 41 must
  // differ; a moving detail in the sky is not enough.
  return all > 0 && differ * 2 > all;
}

}  // namespace

QProcessEnvironment& Environment() {
  // One instance for the whole test process: a change reaches whatever is started afterwards, not
  // what already runs.
  static QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  return env;
}

bool OwnDisplay::Start() { return Take(server_.Start()); }

bool OwnDisplay::Start(const QString& program, const QStringList& args) { return Take(server_.Start(program, args)); }

bool OwnDisplay::Take(bool started) {
  if (!started) return false;
  Environment().insert("DISPLAY", server_.Display());
  Environment().remove("XAUTHORITY");
  return true;
}

bool OwnDisplay::Use(int number) {
  // DISPLAY stays changed even when the server does not answer.
  Environment().insert("DISPLAY", QString(":%1").arg(number));
  return !RunTool("xdotool", {"getdisplaygeometry"}).trimmed().isEmpty();
}

QByteArray RunTool(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  p.setProcessEnvironment(Environment());
  p.start(program, args);
  // Also false when the tool could not be started. The exit code is not looked at, so callers
  // judge by the output alone.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return p.readAllStandardOutput();
}

bool Have(const char* tool) { return !RunTool("sh", {"-c", QString("command -v ") + tool}).trimmed().isEmpty(); }

// Straight from the server (see ScreenImage.h for why not through xwd).
QImage Screenshot() {
  const ScreenPixels screen = ReadScreen(Environment().value("DISPLAY").toStdString());
  if (screen.pixels.empty()) return {};
  QImage image(screen.width, screen.height, QImage::Format_RGB32);
  for (int y = 0; y < screen.height; ++y)
    std::memcpy(image.scanLine(y), screen.pixels.data() + qsizetype(y) * screen.width, size_t(screen.width) * 4);
  return image;
}

double Lit(const QImage& image) {
  if (image.isNull()) return 0;
  int64_t lit = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if ((image.pixel(x, y) & 0xffffff) != 0) ++lit;
  return double(lit) / (double(image.width() / 4) * double(image.height() / 4));
}

// Green must lead both other channels by more than 25: (60, 120, 50) passes, (100, 120, 50) does
// not.
bool Green(QRgb p) { return qGreen(p) >= 90 && qGreen(p) > qRed(p) + 25 && qGreen(p) > qBlue(p) + 25; }

QPoint OnScreen(const wndMain::Placement& place, int x, int y) {
  // With left 40, top 10 and scale 1.5, the point (100, 50) lands on (190, 85).
  return {place.left + int(x * place.scale), place.top + int(y * place.scale)};
}

bool ButtonShown(const QImage& image, const wndMain::Placement& place, const ScriptButton& b) {
  if (image.isNull()) return false;
  // Offsets from the button's centre, in playfield units. One covered or off-screen point is
  // enough to say no.
  for (int dx : {-95, -88, -80, 80, 88, 95}) {
    const QPoint p = OnScreen(place, b.x + dx, b.y);
    if (!image.valid(p) || !Green(image.pixel(p))) return false;
  }
  return true;
}

bool Shows(const QImage& image, const wndMain::Placement& place, const std::string& screen) {
  const auto buttons = ScriptButtons(screen);
  // Without this, a screen with no buttons would match every image.
  if (buttons.empty()) return false;
  for (const ScriptButton& b : buttons)
    if (!ButtonShown(image, place, b)) return false;
  return true;
}

bool IsMenu(const QImage& image, const wndMain::Placement& place) { return Shows(image, place, "menu"); }

bool IsPause(const QImage& image, const QImage& menu, const wndMain::Placement& place) {
  return TopDiffers(image, menu, place) && Shows(image, place, "pause");
}

bool IsPlay(const QImage& image, const QImage& menu, const wndMain::Placement& place) {
  // Anything with a changed strip and no full set of pause buttons counts, so this means little
  // unless the menu was left by the play button.
  return TopDiffers(image, menu, place) && !Shows(image, place, "pause");
}

QString WindowOf(qint64 pid) {
  return QString::fromUtf8(RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})).section('\n', 0, 0);
}

QString WindowNamed(const QString& title) {
  // xdotool reads the name as a regular expression; the anchors keep longer titles out, and
  // special characters in a title would act as a pattern.
  const QByteArray found = RunTool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
  return QString::fromUtf8(found).section('\n', 0, 0);
}

QRect WindowGeometry(const QString& window) {
  const QString g = QString::fromUtf8(RunTool("xdotool", {"getwindowgeometry", "--shell", window}));
  // Takes the text after the first such name up to the line's end: "X=10" gives 10, and empty
  // output gives 0.
  auto field = [&](const char* name) { return g.section(name, 1).section('\n', 0, 0).toInt(); };
  return {field("X="), field("Y="), field("WIDTH="), field("HEIGHT=")};
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    // One last look, for a condition that came true during the final sleep.
    if (deadline.hasExpired()) return done();
    QThread::msleep(200);
  }
  return true;
}

bool ShowsLightAt(const QPoint& at, int above, QImage& shot, int timeoutMs) {
  return WaitFor(
      [&] {
        shot = Screenshot();
        if (!shot.valid(at)) return false;
        const QRgb c = shot.pixel(at);
        return qRed(c) > above && qGreen(c) > above && qBlue(c) > above;
      },
      timeoutMs);
}

bool ClickQuitUntilEnded(QProcess& program, const wndMain::Placement& place, const ScriptButton& quit) {
  for (int tries = 0; tries < 4; ++tries) {
    Click(place, quit);
    if (program.waitForFinished(20000)) return true;
  }
  return false;
}

void Click(const wndMain::Placement& place, const ScriptButton& b) {
  const QPoint p = OnScreen(place, b.x, b.y);
  RunTool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
  QThread::msleep(300);
  // The extra pixel makes a real motion even if the pointer already stood on the point.
  RunTool("xdotool", {"mousemove", QString::number(p.x() + 1), QString::number(p.y())});
  QThread::msleep(300);
  // The game reads the button's state once a frame: a press must last
  // longer than the slowest frame of a busy machine.
  RunTool("xdotool", {"mousedown", "1"});
  QThread::msleep(1000);
  RunTool("xdotool", {"mouseup", "1"});
}

bool ClickUntil(const wndMain::Placement& place, const ScriptButton& b,
                const std::function<bool(const QImage&)>& shown, QImage& seen, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // Checked only between rounds, so the call can overrun by one click and its ten-second wait.
  while (!deadline.hasExpired()) {
    Click(place, b);
    if (WaitFor([&] { return shown(seen = Screenshot()); }, 10000)) return true;
  }
  return false;
}

void KillIfRunning::operator()(QProcess* program) const {
  if (program->state() != QProcess::NotRunning) {
    program->kill();
    program->waitForFinished();
  }
  delete program;
}

Program StartProgram(const QString& home) { return StartProgramAt(VELTANE_APP_EXECUTABLE, home); }

Program StartProgramAt(const QString& executable, const QString& home) {
  Program program(new QProcess);
  // A copy, so the home folder set here does not leak into the tools or later starts.
  QProcessEnvironment env = Environment();
  env.insert("SDL_AUDIODRIVER", "dummy");
  if (!home.isEmpty()) {
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
  }
  program->setProcessEnvironment(env);
  program->setProcessChannelMode(QProcess::ForwardedChannels);
  program->start(executable, {});
  if (!program->waitForStarted(30000)) return nullptr;
  return program;
}

}  // namespace programdriver
