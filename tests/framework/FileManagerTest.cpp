// Showing a file in the desktop's file manager, against a session bus of the
// test's own: a stand-in file manager that answers on it gets the file to
// select, its address percent-encoded; one that takes the call and holds it
// holds up nothing and no folder opens beside it; with none on the bus, or
// one that answers with an error, the folder that holds the file is opened
// once, through the desktop's opener, here a script of the test's own.

#include "framework/system/FileManager.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "tests/common/TempFolder.h"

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

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers the file manager's ShowItems call and keeps what it was asked;
// told to, it holds the call unanswered until released, or answers with an
// error.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  enum class Mode { Answer, Hold, Fail };
  explicit FakeFileManager(Mode mode = Mode::Answer) : mode_(mode) {}

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems") return false;
    std::lock_guard lock(mutex);
    // The files to show, then the start-up id (none here).
    const QList<QVariant> args = message.arguments();
    if (!args.isEmpty())
      for (const QString& uri : args.first().toStringList()) uris.push_back(uri.toStdString());
    if (mode_ == Mode::Hold) {
      held.push_back(message);
    } else if (mode_ == Mode::Fail) {
      connection.send(message.createErrorReply("org.freedesktop.DBus.Error.Failed", "cannot show it"));
    } else {
      connection.send(message.createReply());
    }
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<std::string> Uris() {
    std::lock_guard lock(mutex);
    return uris;
  }
  size_t Held() {
    std::lock_guard lock(mutex);
    return held.size();
  }
  // Answers the held calls, late.
  void Release(const QDBusConnection& connection) {
    std::lock_guard lock(mutex);
    for (const QDBusMessage& call : held) connection.send(call.createReply());
    held.clear();
  }

 private:
  const Mode mode_;
  std::mutex mutex;
  std::vector<std::string> uris;
  std::vector<QDBusMessage> held;
};

class FileManagerTest : public ::testing::Test {
 protected:
  // One bus for the suite: the program's connection to the session bus is
  // made once per process and kept.
  static void SetUpTestSuite() {
    busFolder_.emplace("veltane-filemanager-bus");
    busDir_ = busFolder_->String();
    // A bus with no service folders: nothing on this machine is started
    // on demand, so only what the test puts on it answers.
    const std::string config = busDir_ + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << busDir_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    bus_ = new QProcess;
    bus_->start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + QString::fromStdString(config)});
    if (!bus_->waitForStarted(10000)) return;
    QDeadlineTimer up(10000);
    while (!address_.contains('\n') && !up.hasExpired()) {
      bus_->waitForReadyRead(200);
      address_ += bus_->readAllStandardOutput();
    }
    address_ = address_.trimmed();
    // The program asks the session bus; this process has not opened one yet.
    if (!address_.isEmpty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.constData(), 1);
  }
  static void TearDownTestSuite() {
    if (bus_) {
      bus_->terminate();
      bus_->waitForFinished(10000);
      delete bus_;
      bus_ = nullptr;
    }
    busFolder_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(bus_ && bus_->state() == QProcess::Running) << "dbus-daemon is needed";
    ASSERT_FALSE(address_.isEmpty()) << "the test's bus did not start";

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

  std::string Opened() {
    std::ifstream in(dir_ + "/opened");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The folder opener's calls, once `count` have come (or the time is over).
  std::string OpenedOnce(size_t count = 1) {
    fw::Application::RunUntil(
        [&] {
          const std::string opened = Opened();
          return size_t(std::count(opened.begin(), opened.end(), '\n')) >= count;
        },
        30000);
    // Anything more would have come by now.
    fw::Application::RunUntil([] { return false; }, 300);
    return Opened();
  }
  std::string FolderURL() const {
    return QUrl::fromLocalFile(QString::fromStdString(dir_ + "/files")).toString().toStdString() + "\n";
  }

  // A stand-in file manager on the test's bus, served on a thread of its
  // own as a real one would be in its own process.
  struct Served {
    QThread thread;
    FakeFileManager manager;
    QDBusConnection connection{QString()};
    explicit Served(const QByteArray& address, FakeFileManager::Mode mode) : manager(mode) {
      thread.start();
      manager.moveToThread(&thread);
      connection = QDBusConnection::connectToBus(QString::fromUtf8(address), "fake-file-manager");
    }
    bool Up() {
      return connection.isConnected() && connection.registerVirtualObject("/org/freedesktop/FileManager1", &manager) &&
             connection.registerService("org.freedesktop.FileManager1");
    }
    ~Served() {
      connection.unregisterObject("/org/freedesktop/FileManager1");
      QDBusConnection::disconnectFromBus("fake-file-manager");
      thread.quit();
      thread.wait();
    }
  };

  const veltanetest::TempFolder folder_{"veltane-filemanager"};
  const std::string dir_ = folder_.String();
  static inline std::optional<veltanetest::TempFolder> busFolder_;
  static inline std::string busDir_;
  static inline QProcess* bus_ = nullptr;
  static inline QByteArray address_;
};

TEST_F(FileManagerTest, FileURIsAreValidForAnyName) {
  struct Case {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/home/pat/Crash log for Veltane (1.3.1).txt", "file:///home/pat/Crash%20log%20for%20Veltane%20%281.3.1%29.txt"},
      {"/home/pat/Caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9.txt", "file:///home/pat/Caf%C3%A9/r%C3%A9sum%C3%A9.txt"},
      {"/tmp/100%#?;&=+,.txt", "file:///tmp/100%25%23%3F%3B%26%3D%2B%2C.txt"},
      {"/a-b_c~d.e/F0", "file:///a-b_c~d.e/F0"},
      {"/tmp/My Dl [1]", "file:///tmp/My%20Dl%20%5B1%5D"},
      // A name that is no UTF-8 keeps its bytes.
      {"/tmp/\xFF\x01", "file:///tmp/%FF%01"},
      {"/", "file:///"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::FileURI(c.path), c.uri) << c.path;
    // What a reader of addresses makes of it is the path again.
    EXPECT_EQ(QUrl(QString::fromStdString(c.uri), QUrl::StrictMode).isValid(), true) << c.uri;
  }
  const QUrl read(QString::fromStdString(fw::FileURI("/home/pat/Crash log (1.3.1) \xC3\xA9.txt")), QUrl::StrictMode);
  EXPECT_EQ(read.toLocalFile().toStdString(), "/home/pat/Crash log (1.3.1) \xC3\xA9.txt");
}

TEST_F(FileManagerTest, AnsweringFileManagerSelectsTheFileAndNoFolderOpens) {
  Served served(address_, FakeFileManager::Mode::Answer);
  ASSERT_TRUE(served.Up());
  const std::string name = dir_ + "/files/Crash log for Veltane (1.3.1) \xC3\xA9.txt";
  std::ofstream(name) << "r";
  const fw::FolderItem file(name);
  bool settled = false;
  EXPECT_TRUE(fw::ShowInFileManager(file, [&] { settled = true; }));
  EXPECT_TRUE(fw::Application::RunUntil([&] { return settled; }, 30000));
  // Blanks, brackets and the accent percent-encoded (the test's folder
  // names need no escapes).
  EXPECT_EQ(served.manager.Uris(), std::vector<std::string>{"file://" + dir_ +
                                                            "/files/Crash%20log%20for%20Veltane%20%281.3.1%29%20%C3%A9.txt"});
  EXPECT_EQ(OpenedOnce(0), "");
}

// A file manager that takes the call and is slow to answer: the call
// returns before the answer, the answer still counts when it comes, and no
// folder opens beside the file manager's own window.
TEST_F(FileManagerTest, ASlowFileManagerHoldsNothingUpAndNoFolderOpens) {
  Served served(address_, FakeFileManager::Mode::Hold);
  ASSERT_TRUE(served.Up());
  const fw::FolderItem file(dir_ + "/files/report.txt");
  bool settled = false;
  EXPECT_TRUE(fw::ShowInFileManager(file, [&] { settled = true; }));
  // Returned with the call unanswered: the file manager is still to get
  // it or holds it.
  EXPECT_FALSE(settled);
  ASSERT_TRUE(fw::Application::RunUntil([&] { return served.manager.Held() == 1; }, 30000))
      << "the file manager was not asked";
  served.manager.Release(served.connection);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return settled; }, 30000));
  EXPECT_EQ(OpenedOnce(0), "") << "a folder opened beside the file manager";
}

TEST_F(FileManagerTest, WithNoFileManagerOrAFailingOneTheFolderOpensOnce) {
  const fw::FolderItem file(dir_ + "/files/report.txt");
  {
    SCOPED_TRACE("no file manager on the bus");
    EXPECT_TRUE(fw::ShowInFileManager(file));
    EXPECT_EQ(OpenedOnce(), FolderURL());
  }
  {
    SCOPED_TRACE("the file manager answers with an error");
    Served served(address_, FakeFileManager::Mode::Fail);
    ASSERT_TRUE(served.Up());
    bool settled = false;
    EXPECT_TRUE(fw::ShowInFileManager(file, [&] { settled = true; }));
    EXPECT_EQ(OpenedOnce(2), FolderURL() + FolderURL());
    EXPECT_TRUE(settled);
    EXPECT_EQ(served.manager.Uris().size(), 1u);
  }

  // A file that is not there asks nobody.
  bool settled = false;
  EXPECT_FALSE(fw::ShowInFileManager(fw::FolderItem(dir_ + "/files/missing.txt"), [&] { settled = true; }));
  EXPECT_TRUE(settled);
  EXPECT_EQ(OpenedOnce(2), FolderURL() + FolderURL());
}

// The folder goes to the desktop's opener with the address the file
// manager would have got: one encoding of blanks and brackets either way.
TEST_F(FileManagerTest, TheOpenerAndTheFileManagerGetOneEncoding) {
  fs::create_directories(dir_ + "/My Dl [1]");
  std::ofstream(dir_ + "/My Dl [1]/a.txt") << "a";
  const fw::FolderItem file(dir_ + "/My Dl [1]/a.txt");
  const std::string folder = "file://" + dir_ + "/My%20Dl%20%5B1%5D";
  EXPECT_TRUE(fw::ShowInFileManager(file));
  EXPECT_EQ(OpenedOnce(), folder + "\n") << "no file manager on the bus";

  Served served(address_, FakeFileManager::Mode::Answer);
  ASSERT_TRUE(served.Up());
  bool settled = false;
  EXPECT_TRUE(fw::ShowInFileManager(file, [&] { settled = true; }));
  EXPECT_TRUE(fw::Application::RunUntil([&] { return settled; }, 30000));
  EXPECT_EQ(served.manager.Uris(), std::vector<std::string>{folder + "/a.txt"});
  EXPECT_EQ(fw::FolderItem(dir_ + "/My Dl [1]").URLPath(), folder + "/");
}

}  // namespace
