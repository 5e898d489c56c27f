// The program as a user gets it: installed into a prefix of its own
// ("cmake --install"), it finds its resources there and starts to its menu;
// and with an inventory that names a missing file it shows why it cannot
// start and ends by itself once the message is dismissed, the display never
// switched.

#include "ProgramDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using namespace programdriver;

class InstalledProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb"))
      GTEST_SKIP() << "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)";
    prefix = QString(VELTANE_TEST_OUTPUT) + "/installed-" + QString::number(::getpid());
    home = prefix + "-home";
    QDir(prefix).removeRecursively();
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(VELTANE_CMAKE_COMMAND, {"--install", VELTANE_BUILD_DIR, "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    ASSERT_TRUE(display.Start()) << "no X server of the test's own";
    const QImage screen = Screenshot();
    ASSERT_FALSE(screen.isNull());
    place = wndMain::PlaceFor(screen.width(), screen.height());
  }
  void TearDown() override {
    QDir(prefix).removeRecursively();
    QDir(home).removeRecursively();
  }

  [[nodiscard]] bool GuardianRuns() const {
    return !RunTool("pgrep", {"-f", "veltane-display-guardian " + Environment().value("DISPLAY") + " "})
                .trimmed()
                .isEmpty();
  }

  OwnDisplay display;
  wndMain::Placement place;
  QString prefix;
  QString home;
};

TEST_F(InstalledProgramTest, TheInstalledProgramFindsItsResourcesAndStartsToItsMenu) {
  for (const char* file : {"games/veltane", "games/veltane-display-guardian", "share/veltane/ResourceInventory.txt",
                           "share/veltane/versionhistory.html", "share/veltane/scripts/screens.xml",
                           "share/applications/com.tarvik.Veltane.desktop",
                           "share/icons/hicolor/16x16/apps/com.tarvik.Veltane.png",
                           "share/icons/hicolor/256x256/apps/com.tarvik.Veltane.png"})
    EXPECT_TRUE(QFileInfo::exists(prefix + "/" + file)) << file;
  // Nothing of the build tree is beside it.
  EXPECT_FALSE(QFileInfo::exists(prefix + "/games/resources"));

  const auto quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(quit);
  const auto program = StartProgramAt(prefix + "/games/veltane", home);
  ASSERT_TRUE(program) << "the installed program did not start";
  QProcess& game = *program;
  QImage shot;
  const bool menuShown = WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000);
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/installed-program-menu.png");
  ASSERT_TRUE(menuShown) << "lit: " << Lit(shot);
  ASSERT_TRUE(ClickQuitUntilEnded(game, place, *quit)) << "the program did not quit";
  EXPECT_EQ(game.exitCode(), 0);
}

// What "cmake --install" puts in place: programs without their debugging
// symbols (their exported names stay, for call stacks), and every picture
// under a name that says it is one.
TEST_F(InstalledProgramTest, TheProgramsAreStrippedAndEveryPictureHasItsSuffix) {
  for (const char* program : {"games/veltane", "games/veltane-display-guardian"}) {
    QFile file(prefix + "/" + program);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << program;
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\x7f" "ELF")) << program;
    EXPECT_FALSE(bytes.contains(QByteArray(".symtab\0", 8))) << program << " keeps its symbol table";
    EXPECT_FALSE(bytes.contains(QByteArray(".debug_line\0", 12))) << program << " keeps its line tables";
  }
  int pictures = 0;
  QDirIterator it(prefix + "/share", QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (!file.read(8).startsWith("\x89PNG")) continue;
    ++pictures;
    EXPECT_TRUE(path.endsWith(".png")) << path.toStdString();
  }
  EXPECT_GT(pictures, 28) << "the application's pictures are installed with the game's";
  EXPECT_TRUE(QFileInfo::exists(prefix + "/share/veltane/picToolbarDebugNormal@2x.png"));
}

TEST_F(InstalledProgramTest, AnInventoryNamingAMissingFileIsToldAndTheProgramEndsWithTheDisplayUntouched) {
  QFile inventory(prefix + "/share/veltane/ResourceInventory.txt");
  ASSERT_TRUE(inventory.open(QIODevice::Append));
  inventory.write("pictures-that-never-were.png\n");
  inventory.close();

  const auto program = StartProgramAt(prefix + "/games/veltane", home);
  ASSERT_TRUE(program);
  QProcess& game = *program;
  const qint64 pid = game.processId();
  QString window;
  ASSERT_TRUE(WaitFor([&] { return !(window = WindowOf(pid)).isEmpty(); }, 60000)) << "no window";
  // Only the message: a small window on a black screen, no game window and
  // no display guardian; the program waits for the user.
  QThread::msleep(1500);
  const QImage shot = Screenshot();
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/installed-program-inventory.png");
  EXPECT_LT(Lit(shot), 0.15);
  EXPECT_FALSE(IsMenu(shot, place));
  EXPECT_FALSE(GuardianRuns());
  EXPECT_EQ(game.state(), QProcess::Running);

  // Dismissed, the program ends by itself.
  bool ended = false;
  for (int tries = 0; tries < 4 && !ended; ++tries) {
    RunTool("xdotool", {"windowfocus", window});
    RunTool("xdotool", {"key", "Return"});
    ended = game.waitForFinished(10000);
  }
  ASSERT_TRUE(ended) << "the program did not end after its message";
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0);
  EXPECT_FALSE(GuardianRuns());
}

}  // namespace
