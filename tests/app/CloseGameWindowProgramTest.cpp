// Closing the game window from outside, as a window manager's close button
// does, ends the real program as Quit does, whatever utility window of the
// program stands over it: the update offer, a notice. Nothing of it stays
// over an empty screen.

#include "CloseRequest.h"
#include "ProgramDriver.h"
#include "WindowDriver.h"
#include "tests/common/ServiceTool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using namespace programdriver;

// Runs the same scenario for two utility windows: a local service offers one file, the program
// starts with a fresh home, and once the utility window is up the game window is asked to close
// and the process must end by itself. The service's address and certificate reach the program
// through the shared environment, so they are set before the start, and TearDown removes them even
// after a failed assertion. A fatal assertion leaves the loop, so a failure in the first case
// skips the second.
class CloseGameWindowProgramTest : public ProgramOnOwnDisplay {
 protected:
  void TearDown() override {
    Environment().remove("VELTANE_SERVICE_URL");
    Environment().remove("VELTANE_SERVICE_CA");
  }
};

TEST_F(CloseGameWindowProgramTest, ClosingTheGameWindowEndsTheProgramWhateverUtilityWindowIsOpen) {
  struct Case {
    const char* name;
    const char* file;     // what the service offers
    const char* content;
    bool checkUpdates;
    // The window is recognised by this width alone, so it must differ from the screen's width, by
    // which the game window is found.
    int width;            // the utility window's width
  } cases[] = {
      {"update offer", "versioncheck.xml",
       "<feed><veltane><version>1.4.0</version><macpath>https://127.0.0.1:1/packages/Veltane-1.4.0.pkg</macpath>"
       "<length>10</length><releasenotes><![CDATA[<p>Faster waves.</p>]]></releasenotes></veltane></feed>",
       true, 650},
      {"notice", "notices.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed><latestnotice><UUID>9</UUID><message><![CDATA["
       "<h2>Spring tournament</h2><p>Swat the most bugs this week.</p>]]></message></latestnotice></feed>",
       false, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceTool service;
    service.Put(c.file, c.content);
    ASSERT_TRUE(service.Start()) << service.Error();
    Environment().insert("VELTANE_SERVICE_URL", QString::fromStdString(service.Url()));
    Environment().insert("VELTANE_SERVICE_CA", QString::fromStdString(service.Certificate().string()));
    const QString home = QString(VELTANE_TEST_OUTPUT) + "/close-game-window-home";
    // Both cases use the same home, so what the first run stored must not reach the second.
    QDir(home).removeRecursively();
    ASSERT_TRUE(WritePreferences(home, QByteArray("<key>CheckUpdatesAtStartup</key>") +
                                           (c.checkUpdates ? "<true/>" : "<false/>") + "\n"));

    Program program = StartProgram(home);
    ASSERT_TRUE(program) << "the program did not start";
    const qint64 pid = program->processId();
    QRect utility;
    ASSERT_TRUE(WaitFor([&] { return !(utility = WindowOfWidth(pid, c.width)).isEmpty(); }, 120000))
        << "no " << c.name;
    QThread::msleep(1500);
    // The game window covers the screen.
    QString game;
    const QImage screen = Screenshot();
    // Only the window's id is wanted here; it stays empty if no window is as wide as the
    // screenshot.
    WindowOfWidth(pid, screen.width(), &game);
    ASSERT_FALSE(game.isEmpty()) << "no game window";
    Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/close-game-window-" + QString(c.name).replace(' ', '-') +
                      ".png");

    ASSERT_TRUE(RequestClose(Environment().value("DISPLAY").toStdString(), game.toStdString()));
    const bool ended = program->waitForFinished(30000);
    // This comes before the assertion, which would return at once and lose the picture of what was
    // left over.
    if (!ended) {
      Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/close-game-window-left-over.png");
      program->kill();
      program->waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program goes on after its game window was closed";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    // The pattern is matched against whole command lines, and its closing space keeps display :1
    // from also matching :10.
    EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                    .trimmed()
                    .isEmpty());
  }
}

}  // namespace
