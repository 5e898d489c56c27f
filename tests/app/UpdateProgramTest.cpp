// The software update end to end with the real program on an X server of
// the test's own: the service announces a newer, signed version; once the
// menu is up the update window shows; "Download" fetches and verifies the
// package; "Quit && Install" puts it in the user's download folder, shows
// it through the desktop's file manager (here a stand-in that records what
// it was asked) and ends the program with status 0 the orderly way. The
// package is never opened or run.

#include "ProgramDriver.h"

#include "tests/common/PackageSigner.h"
#include "tests/common/ServiceTool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace programdriver;

std::string ReadAll(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};

Geometry GeometryOf(const QString& window) {
  Geometry g;
  for (const QByteArray& line : RunTool("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
    if (line.startsWith("X=")) g.x = line.mid(2).toInt();
    if (line.startsWith("Y=")) g.y = line.mid(2).toInt();
    if (line.startsWith("WIDTH=")) g.width = line.mid(6).toInt();
    if (line.startsWith("HEIGHT=")) g.height = line.mid(7).toInt();
  }
  return g;
}

// The shown update window of the program: its title, at its own size (the
// toolkit's helper windows of the same name are left aside).
QString UpdateWindowOf(qint64 pid) {
  const QByteArray found = RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                                               "^Update Available$"});
  for (const QByteArray& id : found.split('\n')) {
    if (id.trimmed().isEmpty()) continue;
    if (GeometryOf(QString::fromUtf8(id.trimmed())).width == 650) return QString::fromUtf8(id.trimmed());
  }
  return {};
}

// A click on the window's one button, which keeps 20 points to the
// window's right and bottom edges whatever stands above the content.
void ClickButtonOf(const QString& window) {
  const Geometry g = GeometryOf(window);
  const QString px = QString::number(g.x + g.width - 20 - 57), py = QString::number(g.y + g.height - 20 - 10);
  RunTool("xdotool", {"mousemove", px, py});
  QThread::msleep(300);
  RunTool("xdotool", {"mousedown", "1"});
  QThread::msleep(200);
  RunTool("xdotool", {"mouseup", "1"});
}

TEST(UpdateProgramTest, NewerVersionIsDownloadedPlacedShownAndTheProgramQuits) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  OwnDisplay display;
  ASSERT_TRUE(display.Start()) << "no X server of the test's own";
  const QImage screen = Screenshot();
  ASSERT_FALSE(screen.isNull());
  const wndMain::Placement place = wndMain::PlaceFor(screen.width(), screen.height());
  const auto quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(quit) << "the screens script lacks the menu's Quit";

  const QString home = QString(VELTANE_TEST_OUTPUT) + "/update-program-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home + "/Downloads");
  // The desktop's file manager, as the program reaches it without a session
  // bus: the folder handed to the desktop's opener, recorded.
  const QString bin = home + "/bin", asked = home + "/opened.txt";
  QDir().mkpath(bin);
  {
    QFile opener(bin + "/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(("#!/bin/sh\necho \"$@\" >> '" + asked + "'\n").toUtf8());
  }
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  PackageSigner signer;
  ASSERT_TRUE(signer.Ready()) << signer.Error();
  ServiceTool service;
  std::string package;
  for (int i = 0; i < 50000; ++i) package.push_back(static_cast<char>((i * 31) % 253));
  service.Put("packages/Veltane-1.4.0.pkg", package);
  ASSERT_TRUE(service.Start()) << service.Error();
  const std::string signature = signer.Sign(service.Root() / "packages/Veltane-1.4.0.pkg");
  service.Put("versioncheck.xml", "<feed><veltane><version>1.4.0</version><macpath>" + service.Url() +
                                      "/packages/Veltane-1.4.0.pkg</macpath><length>" +
                                      std::to_string(package.size()) + "</length><signature>" + signature +
                                      "</signature><releasenotes><![CDATA[<p>Faster waves.</p>]]></releasenotes>"
                                      "</veltane></feed>");

  QProcessEnvironment& env = Environment();
  const QProcessEnvironment before = env;
  env.insert("VELTANE_SERVICE_URL", QString::fromStdString(service.Url()));
  env.insert("VELTANE_SERVICE_CA", QString::fromStdString(service.Certificate().string()));
  env.insert("VELTANE_UPDATE_PUBLIC_KEY", QString::fromStdString(signer.PublicKey()));
  env.insert("PATH", bin + ":" + env.value("PATH"));
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  const auto program = StartProgram(home);
  env = before;
  ASSERT_TRUE(program) << "the program did not start";
  QProcess& game = *program;
  const qint64 pid = game.processId();

  const QString save = QString(VELTANE_TEST_OUTPUT) + "/update-program-%1.png";
  // The silent check at the menu's first showing finds 1.4.0, and its
  // window stands over the menu.
  QString window;
  ASSERT_TRUE(WaitFor([&] { return !(window = UpdateWindowOf(pid)).isEmpty(); }, 120000)) << "no update window";
  // The menu comes up under it (its Quit, below the window, shows).
  QImage shot;
  const bool menu = WaitFor([&] { return ButtonShown(shot = Screenshot(), place, *quit); }, 120000);
  shot.save(save.arg("window"));
  ASSERT_TRUE(menu) << "no menu under the update window";
  QThread::msleep(1500);

  // "Download", then, once verified, the same button reads "Quit && Install".
  ClickButtonOf(window);
  QThread::msleep(5000);
  Screenshot().save(save.arg("downloaded"));
  bool ended = false;
  for (int tries = 0; tries < 3 && !ended; ++tries) {
    ClickButtonOf(window);
    ended = game.waitForFinished(15000);
  }
  ASSERT_TRUE(ended) << "the program did not quit";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);

  const QString placed = home + "/Downloads/Veltane-1.4.0.pkg";
  EXPECT_TRUE(ReadAll(placed) == package);
  // Shown, not opened: the opener was given the folder, never the file.
  const std::string opened = ReadAll(asked);
  EXPECT_NE(opened.find((home + "/Downloads").toStdString()), std::string::npos) << opened;
  EXPECT_EQ(opened.find(".pkg"), std::string::npos) << opened;
  // The display is the user's again: no guardian of it is left.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                  .trimmed()
                  .isEmpty());
}

}  // namespace
