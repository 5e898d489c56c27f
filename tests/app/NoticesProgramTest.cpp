// The maker's notice on the real program, against the service tool: it
// shows over the menu; put aside with Remind Later it shows again at the next
// start; ignored, it never shows again. And the about box, chosen from the
// menu's pop-up, comes up in front of the full-screen game.

#include "ProgramDriver.h"
#include "tests/common/ServiceTool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace programdriver;

// The program's notice window (700 points wide), or an empty rectangle.
QRect WindowOfWidth(qint64 pid, int width) {
  const QStringList ids =
      QString::fromUtf8(RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}))
          .split('\n', Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    const QString shell = QString::fromUtf8(RunTool("xdotool", {"getwindowgeometry", "--shell", id}));
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : shell.split('\n')) {
      const QString value = line.section('=', 1);
      if (line.startsWith("X=")) x = value.toInt();
      if (line.startsWith("Y=")) y = value.toInt();
      if (line.startsWith("WIDTH=")) w = value.toInt();
      if (line.startsWith("HEIGHT=")) h = value.toInt();
    }
    if (w == width) return QRect(x, y, w, h);
  }
  return {};
}

QRect NoticeWindow(qint64 pid) { return WindowOfWidth(pid, 700); }

void ClickAt(int x, int y) {
  RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
  QThread::msleep(300);
  RunTool("xdotool", {"click", "1"});
}

class NoticesProgramTest : public ProgramOnOwnDisplay {
 protected:
  void TearDown() override {
    Environment().remove("VELTANE_SERVICE_URL");
    Environment().remove("VELTANE_SERVICE_CA");
  }

  // Starts the program, waits for its menu and for the notice (or, with
  // expectNotice false, for the time a check takes), saves a screenshot.
  QRect StartAndLook(Program& program, bool expectNotice, const QString& shotName) {
    program = StartProgram(home);
    if (!program) return {};
    const qint64 pid = program->processId();
    QImage shot;
    EXPECT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place) || !NoticeWindow(pid).isEmpty(); }, 120000))
        << "no menu";
    QRect notice;
    WaitFor([&] { return !(notice = NoticeWindow(pid)).isEmpty(); }, expectNotice ? 60000 : 10000);
    QThread::msleep(1000);
    Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/notices-" + shotName + ".png");
    return notice;
  }

  void Quit(Program& program) {
    const auto quit = ScriptButtonOf("menu", "quit");
    ASSERT_TRUE(quit);
    ASSERT_TRUE(ClickQuitUntilEnded(*program, place, *quit)) << "the program did not quit";
    EXPECT_EQ(program->exitCode(), 0);
  }

  QString home;
};

TEST_F(NoticesProgramTest, ANoticeShowsAtTheMenuUntilIgnored) {
  ServiceTool service;
  service.Put("notices.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed><latestnotice><UUID>7</UUID><message><![CDATA["
              "<h2>Spring tournament</h2><p>Swat the most bugs this week.</p>]]></message></latestnotice></feed>");
  ASSERT_TRUE(service.Start()) << service.Error();
  Environment().insert("VELTANE_SERVICE_URL", QString::fromStdString(service.Url()));
  Environment().insert("VELTANE_SERVICE_CA", QString::fromStdString(service.Certificate().string()));

  // Preferences of the test's own; the update check is not what this test
  // is about.
  home = QString(VELTANE_TEST_OUTPUT) + "/notices-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home + "/config/veltane");
  QFile prefs(home + "/config/veltane/veltane.plist");
  ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
  prefs.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "<key>CheckUpdatesAtStartup</key><false/>\n</dict>\n</plist>\n");
  prefs.close();

  // First start: the notice over the menu, in front of the game.
  Program program;
  QRect notice = StartAndLook(program, true, "shown");
  ASSERT_FALSE(notice.isEmpty()) << "no notice at the menu";
  QImage shot;
  EXPECT_TRUE(ShowsLightAt(notice.center(), 240, shot)) << "the notice's page is not in front";
  // Remind Later (right, beside Done).
  ClickAt(notice.right() - 170, notice.bottom() - 30);
  ASSERT_TRUE(WaitFor([&] { return NoticeWindow(program->processId()).isEmpty(); }, 20000));
  Quit(program);

  // The next start is the next check: the notice again. Ignore (left).
  notice = StartAndLook(program, true, "reminded");
  ASSERT_FALSE(notice.isEmpty()) << "Remind Later: the notice did not come back at the next check";
  ClickAt(notice.left() + 60, notice.bottom() - 30);
  ASSERT_TRUE(WaitFor([&] { return NoticeWindow(program->processId()).isEmpty(); }, 20000));
  Quit(program);

  // Ignored: never again.
  notice = StartAndLook(program, false, "ignored");
  EXPECT_TRUE(notice.isEmpty()) << "an ignored notice came back";

  // Help > About Veltane from the menu's pop-up (a secondary click), chosen
  // with the mouse: the about box in front of the game.
  const qint64 pid = program->processId();
  ClickAt(40, 200);
  RunTool("xdotool", {"click", "3"});
  QRect menu;
  ASSERT_TRUE(WaitFor([&] { return !(menu = WindowOfWidth(pid, 120)).isEmpty(); }, 20000)) << "no pop-up";
  // Help is the last of its five menus; its items open beside it.
  RunTool("xdotool", {"mousemove", QString::number(menu.left() + 30), QString::number(menu.bottom() - 10)});
  QRect items;
  ASSERT_TRUE(WaitFor(
      [&] {
        const QStringList ids = QString::fromUtf8(RunTool("xdotool", {"search", "--onlyvisible", "--pid",
                                                                    QString::number(pid)}))
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
          const QString g = QString::fromUtf8(RunTool("xdotool", {"getwindowgeometry", "--shell", id}));
          const int x = g.section("X=", 1).section('\n', 0, 0).toInt();
          const int y = g.section("Y=", 1).section('\n', 0, 0).toInt();
          const int w = g.section("WIDTH=", 1).section('\n', 0, 0).toInt();
          const int h = g.section("HEIGHT=", 1).section('\n', 0, 0).toInt();
          if (x > menu.left() && w < 400 && w != 120) items = QRect(x, y, w, h);
        }
        return !items.isEmpty();
      },
      20000))
      << "the Help menu did not open";
  // "About Veltane" is the fourth of its five items, below two separators.
  ClickAt(items.left() + 40, items.top() + items.height() * 69 / 100);
  QRect about;
  ASSERT_TRUE(WaitFor([&] { return !(about = WindowOfWidth(program->processId(), 284)).isEmpty(); }, 20000))
      << "no about box";
  // Its background, beside the icon, is the window's light grey, not the game.
  QImage aboutShot;
  EXPECT_TRUE(ShowsLightAt({about.left() + 20, about.top() + 60}, 200, aboutShot))
      << "the about box is behind the game";
  aboutShot.save(QString(VELTANE_TEST_OUTPUT) + "/notices-about.png");
  RunTool("xdotool", {"key", "Escape"});
  ASSERT_TRUE(WaitFor([&] { return WindowOfWidth(program->processId(), 284).isEmpty(); }, 20000))
      << "Escape did not close the about box";
  Quit(program);
}

}  // namespace
