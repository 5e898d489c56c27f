// Showing a file in the desktop's file manager, against a session bus of the
// test's own: a stand-in file manager that answers on it gets the file to
// select; with none on the bus the folder that holds the file is opened
// through the desktop's opener, here a script of the test's own.

#include "framework/FileManager.h"

#include "framework/FolderItem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers the file manager's ShowItems call and keeps what it was asked.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems") return false;
    {
      std::lock_guard lock(mutex);
      // The files to show, then the start-up id (none here).
      const QList<QVariant> args = message.arguments();
      if (!args.isEmpty())
        for (const QString& uri : args.first().toStringList()) uris.push_back(uri.toStdString());
    }
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<std::string> Uris() {
    std::lock_guard lock(mutex);
    return uris;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> uris;
};

class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veltane-filemanager-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A bus with no service folders: nothing on this machine is started
    // on demand, so only what the test puts on it answers.
    const std::string config = dir_ + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    bus_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + QString::fromStdString(config)});
    ASSERT_TRUE(bus_.waitForStarted(10000)) << "dbus-daemon is needed";
    QDeadlineTimer up(10000);
    while (!address_.contains('\n') && !up.hasExpired()) {
      bus_.waitForReadyRead(200);
      address_ += bus_.readAllStandardOutput();
    }
    address_ = address_.trimmed();
    ASSERT_FALSE(address_.isEmpty()) << "the test's bus did not start";
    // The program asks the session bus; this process has not opened one yet.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.constData(), 1);

    // The folder opener the desktop uses when no desktop is named.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      ::unsetenv(name);
    fs::create_directories(dir_ + "/bin");
    const std::string opener = dir_ + "/bin/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << dir_ << "/opened'\n";
    ::chmod(opener.c_str(), 0755);
    ::setenv("PATH", (dir_ + "/bin:" + std::getenv("PATH")).c_str(), 1);

    fs::create_directories(dir_ + "/files");
    std::ofstream(dir_ + "/files/report.txt") << "r";
  }

  void TearDown() override {
    bus_.terminate();
    bus_.waitForFinished(10000);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Opened() {
    std::ifstream in(dir_ + "/opened");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  QProcess bus_;
  QByteArray address_;
};

TEST_F(FileManagerTest, AnsweringFileManagerSelectsTheFileAndNoFolderOpens) {
  QThread serviceThread;
  serviceThread.start();
  FakeFileManager manager;
  manager.moveToThread(&serviceThread);
  QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address_), "fake-file-manager");
  ASSERT_TRUE(service.isConnected());
  ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
  ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

  const fw::FolderItem file(dir_ + "/files/report.txt");
  EXPECT_TRUE(fw::ShowInFileManager(file));
  EXPECT_EQ(manager.Uris(),
            std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(file.NativePath())).toString().toStdString()});
  // Nothing else was started; the opener would have written by now.
  QThread::msleep(300);
  EXPECT_EQ(Opened(), "");

  service.unregisterObject("/org/freedesktop/FileManager1");
  QDBusConnection::disconnectFromBus("fake-file-manager");
  serviceThread.quit();
  serviceThread.wait();
}

TEST_F(FileManagerTest, WithNoFileManagerOnTheBusTheFolderOpens) {
  const fw::FolderItem file(dir_ + "/files/report.txt");
  EXPECT_TRUE(fw::ShowInFileManager(file));
  const std::string expected =
      QUrl::fromLocalFile(QString::fromStdString(dir_ + "/files")).toString().toStdString() + "\n";
  QDeadlineTimer opened(30000);
  while (Opened() != expected && !opened.hasExpired()) QThread::msleep(50);
  EXPECT_EQ(Opened(), expected);

  // A file that is not there asks nobody.
  EXPECT_FALSE(fw::ShowInFileManager(fw::FolderItem(dir_ + "/files/missing.txt")));
  QThread::msleep(300);
  EXPECT_EQ(Opened(), expected);
}

}  // namespace
