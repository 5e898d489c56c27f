#pragma once
// Driving the real program from outside, as a user would: the program runs
// as its own process on an X server of the test's own (or one the test was
// given), takes synthetic X input (xdotool), and which screen is up is read
// from screenshots (the server's own pixels). The green buttons stand in rows that tell the
// menu from the loading screen and the pause menu, and the play screen's
// heads-up strip is dark where the menu shows the sky.

#include "ScreenLayout.h"
#include "tests/common/XServer.h"

#include "app/wndMain.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace programdriver {

// The environment the program and the tools run in; its DISPLAY is the
// test's display once one is started or taken.
QProcessEnvironment& Environment();

// The X server the program and the tools use, so that windows of tests
// running beside it cannot take the clicks.
class OwnDisplay {
 public:
  // Starts a server of the test's own (Xvfb, one 1280 x 1024 screen).
  bool Start();
  // Starts that server program (one that takes "-displayfd") with these
  // further arguments.
  bool Start(const QString& program, const QStringList& args);
  // Uses a server that already runs on that display number (left running
  // at the end); false when it does not answer.
  bool Use(int number);

 private:
  bool Take(bool started);
  testing_x::XServer server_;
};

// Runs a tool on the test's display; its standard output, empty when it
// did not end within the time.
QByteArray RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000);
// Whether the tool is installed.
bool Have(const char* tool);

// The whole screen (null when it cannot be read).
QImage Screenshot();
// The share of pixels that are not black.
double Lit(const QImage& image);

// A pixel of a button's green face.
bool Green(QRgb p);
// A playfield point on the screen.
QPoint OnScreen(const wndMain::Placement& place, int x, int y);
// Whether the button stands there: its face left and right of its caption.
bool ButtonShown(const QImage& image, const wndMain::Placement& place, const ScriptButton& b);
// Whether the screen of that name shows all its buttons.
bool Shows(const QImage& image, const wndMain::Placement& place, const std::string& screen);

// The menu: all its buttons (the loading screen shows none, the pause menu
// others).
bool IsMenu(const QImage& image, const wndMain::Placement& place);
// The pause menu over the game (menu: a screenshot of the menu).
bool IsPause(const QImage& image, const QImage& menu, const wndMain::Placement& place);
// The play screen (menu: a screenshot of the menu).
bool IsPlay(const QImage& image, const QImage& menu, const wndMain::Placement& place);

// The first visible window of that process; empty when it has none.
QString WindowOf(qint64 pid);
// The first visible window of exactly that title; empty when none shows.
QString WindowNamed(const QString& title);
// A window's outer rectangle (menu bar and toolbar included); all 0 when
// it cannot be read.
QRect WindowGeometry(const QString& window);
// Waits, polling, until done() holds or the time is over; done() as it is
// at the end.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);
// Waits until the screen shows a light face (every channel above `above`)
// at a point, as a window just put up on a loaded machine may be painted
// only after a while; `shot` is the last screenshot taken.
bool ShowsLightAt(const QPoint& at, int above, QImage& shot, int timeoutMs = 20000);

// A click of the playfield point of the button, held long enough for the
// slowest frame of a busy machine.
void Click(const wndMain::Placement& place, const ScriptButton& b);
// Clicks the button until the screen shows what is wanted (a press that
// came while the screen was still fading in is simply lost); seen is the
// last screenshot. False when it never did within the time.
bool ClickUntil(const wndMain::Placement& place, const ScriptButton& b,
                const std::function<bool(const QImage&)>& shown, QImage& seen, int timeoutMs = 90000);
// Clicks the menu's Quit button until the program ends (a press during a
// fade is lost); false when it never did.
bool ClickQuitUntilEnded(QProcess& program, const wndMain::Placement& place, const ScriptButton& quit);

// The program is killed when a test leaves it running (an assertion that
// failed half-way), so that nothing outlives the test.
struct KillIfRunning {
  void operator()(QProcess* program) const;
};
using Program = std::unique_ptr<QProcess, KillIfRunning>;

// The real program on the test's display, without a sound device and, given
// a home folder, with its preferences there; null when it did not start.
Program StartProgram(const QString& home = {});
// The same for another copy of the program (an installed one).
Program StartProgramAt(const QString& executable, const QString& home);

// Each test on an X server of its own, with the playfield's place on it;
// skipped where the tools are missing.
class ProgramOnOwnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
      GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
    ASSERT_TRUE(display.Start()) << "no X server of the test's own";
    const QImage screen = Screenshot();
    ASSERT_FALSE(screen.isNull());
    place = wndMain::PlaceFor(screen.width(), screen.height());
  }

  OwnDisplay display;
  wndMain::Placement place;
};

}  // namespace programdriver
