// The software update end to end with the real program on an X server of
// the test's own: the service announces a newer, signed version; once the
// menu is up the update window shows; "Download" fetches and verifies the
// package; "Quit && Install" puts it in the user's download folder, shows
// it through the desktop's file manager (here a stand-in that records what
// it was asked) and ends the program with status 0 the orderly way; a file
// manager on the bus that takes the call and never answers holds nothing up
// and gets no folder opened beside it. The package is never opened or run.

#include "ProgramDriver.h"

#include "tests/common/PackageSigner.h"
#include "tests/common/ServiceTool.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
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
#include <mutex>
#include <string>
#include <vector>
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

// A session bus of the test's own, with no service folders, so that only
// what the test puts on it answers.
class SessionBus {
 public:
  bool Start() {
    dir_ = QString(VELTANE_TEST_OUTPUT) + "/update-program-bus";
    QDir(dir_).removeRecursively();
    QDir().mkpath(dir_);
    QFile config(dir_ + "/bus.conf");
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write(("<busconfig><type>session</type><listen>unix:dir=" + dir_ +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                  "<allow own=\"*\"/></policy></busconfig>\n")
                     .toUtf8());
    config.close();
    daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + dir_ + "/bus.conf"});
    if (!daemon_.waitForStarted(10000)) return false;
    QDeadlineTimer up(20000);
    while (!address_.contains('\n') && !up.hasExpired()) {
      daemon_.waitForReadyRead(200);
      address_ += daemon_.readAllStandardOutput();
    }
    address_ = address_.trimmed();
    return !address_.isEmpty();
  }
  [[nodiscard]] QString Address() const { return QString::fromUtf8(address_); }
  ~SessionBus() {
    daemon_.terminate();
    daemon_.waitForFinished(10000);
  }

 private:
  QString dir_;
  QProcess daemon_;
  QByteArray address_;
};

// Takes the file manager's ShowItems call, keeps the addresses and never
// answers, as a file manager that hangs would; served on a thread of its
// own, as a real one runs in its own process.
class SilentFileManager final : public QDBusVirtualObject {
 public:
  bool Serve(const QString& address) {
    thread_.start();
    moveToThread(&thread_);
    connection_ = QDBusConnection::connectToBus(address, "silent-file-manager");
    return connection_.isConnected() && connection_.registerVirtualObject("/org/freedesktop/FileManager1", this) &&
           connection_.registerService("org.freedesktop.FileManager1");
  }
  ~SilentFileManager() override {
    connection_.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("silent-file-manager");
    thread_.quit();
    thread_.wait();
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (message.member() != "ShowItems") return false;
    std::lock_guard lock(mutex_);
    const QList<QVariant> args = message.arguments();
    if (!args.isEmpty())
      for (const QString& uri : args.first().toStringList()) uris_.push_back(uri.toStdString());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
  std::vector<std::string> Uris() {
    std::lock_guard lock(mutex_);
    return uris_;
  }

 private:
  QThread thread_;
  QDBusConnection connection_{QString()};
  std::mutex mutex_;
  std::vector<std::string> uris_;
};

// What a run of the update to its end left: the home it ran in and what the
// desktop's opener was asked.
struct UpdateRun {
  QString home;
  std::string opened;
};

// The update to its end with the real program: bus is the session-bus
// address the program gets (none: no bus).
void UpdateToTheEnd(const QString& name, const QString& bus, UpdateRun& run) {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
    GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
  OwnDisplay display;
  ASSERT_TRUE(display.Start()) << "no X server of the test's own";
  const QImage screen = Screenshot();
  ASSERT_FALSE(screen.isNull());
  const wndMain::Placement place = wndMain::PlaceFor(screen.width(), screen.height());
  const auto quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(quit) << "the screens script lacks the menu's Quit";

  const QString home = QString(VELTANE_TEST_OUTPUT) + "/update-program-home" + name;
  run.home = home;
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
  if (bus.isEmpty()) {
    env.remove("DBUS_SESSION_BUS_ADDRESS");
  } else {
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
  }
  const auto program = StartProgram(home);
  env = before;
  ASSERT_TRUE(program) << "the program did not start";
  QProcess& game = *program;
  const qint64 pid = game.processId();

  const QString save = QString(VELTANE_TEST_OUTPUT) + "/update-program" + name + "-%1.png";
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
  run.opened = ReadAll(asked);
  // The display is the user's again: no guardian of it is left.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  EXPECT_TRUE(RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                  .trimmed()
                  .isEmpty());
}

TEST(UpdateProgramTest, NewerVersionIsDownloadedPlacedShownAndTheProgramQuits) {
  UpdateRun run;
  UpdateToTheEnd("", "", run);
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  // Shown, not opened: the opener was given the folder, never the file.
  EXPECT_NE(run.opened.find((run.home + "/Downloads").toStdString()), std::string::npos) << run.opened;
  EXPECT_EQ(run.opened.find(".pkg"), std::string::npos) << run.opened;
}

// A file manager on the session bus that takes the call and never answers:
// the program still ends the orderly way, the file manager was asked for
// the package by its address, and no folder opened beside it.
TEST(UpdateProgramTest, ASilentFileManagerGetsThePackageAndNoFolderOpens) {
  SessionBus bus;
  if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is needed";
  SilentFileManager manager;
  ASSERT_TRUE(manager.Serve(bus.Address()));
  UpdateRun run;
  UpdateToTheEnd("-silent-file-manager", bus.Address(), run);
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(manager.Uris(),
            std::vector<std::string>{"file://" + (run.home + "/Downloads/Veltane-1.4.0.pkg").toStdString()});
  EXPECT_EQ(run.opened, "") << "a folder opened beside the file manager";
}

}  // namespace
