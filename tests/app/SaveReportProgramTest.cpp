// "Save Report..." on the real program, driven from outside as a user
// would: with no service to send to, Contact Support offers to save the
// report; the save dialog starts in the user's documents folder with a
// name that says it is a support message, and the file keeps what the user
// typed (and no system profile, the box being unticked).

#include "ProgramDriver.h"
#include "WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace programdriver;

class SaveReportProgramTest : public ProgramOnOwnDisplay {
 protected:
  void SetUp() override {
    ProgramOnOwnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    home = QString(VELTANE_TEST_OUTPUT) + "/save-report-home";
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/Documents");
    ASSERT_TRUE(WritePreferences(home, kNoChecks));
    Environment().insert("XDG_STATE_HOME", home + "/state");
    Environment().remove("VELTANE_SERVICE_URL");
  }
  void TearDown() override { Environment().remove("XDG_STATE_HOME"); }

  QString home;
};

TEST_F(SaveReportProgramTest, TheSavedReportKeepsWhatTheUserTypedInTheDocumentsFolder) {
  const QString save = QString(VELTANE_TEST_OUTPUT) + "/save-report-%1.png";
  const QString proposed = "Support message for Veltane (1.3.1).txt";
  // Where the program was started: no report may land there.
  QFile::remove(QDir::currentPath() + "/" + proposed);
  QFile::remove(QDir::currentPath() + "/Crash log for Veltane (1.3.1).txt");

  Program program = StartProgram(home);
  ASSERT_TRUE(program);
  const qint64 pid = program->processId();
  QImage shot;
  ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";

  // Help > Contact Support... (the second of the Help menu's items).
  ASSERT_TRUE(ChooseFromHelpMenu(pid, 0.27)) << "no Help menu";
  QRect form;
  ASSERT_TRUE(WaitFor([&] { return !WindowTitled(pid, "Contact Support", &form).isEmpty(); }, 20000))
      << "no Contact Support window";
  QThread::msleep(1000);
  // The form fills the window below its menu bar, if it has one.
  const int top = form.top() + std::max(0, form.height() - 550);
  const int left = form.left();
  TypeAt(left + 260, top + 106, "Pat Tester");
  TypeAt(left + 260, top + 140, "pat@example.com");
  TypeAt(left + 300, top + 213, "The bugs stop moving");
  TypeAt(left + 300, top + 300, "Start a game and pause it twice.");
  QThread::msleep(500);
  Screenshot().save(save.arg("filled"));

  // Save Report..., then the dialog's own Save (Enter) on the name it proposes.
  const QStringList before = VisibleWindows(pid);
  ClickAt(left + 395, top + 515);
  QString dialog;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const QString& id : VisibleWindows(pid))
          if (!before.contains(id)) dialog = id;
        return !dialog.isEmpty();
      },
      20000))
      << "no save dialog";
  QThread::msleep(1500);
  Screenshot().save(save.arg("dialog"));
  const QString saved = home + "/Documents/" + proposed;
  const bool written = WaitFor(
      [&] {
        RunTool("xdotool", {"windowfocus", dialog});
        RunTool("xdotool", {"key", "Return"});
        return WaitFor([&] { return QFile::exists(saved); }, 3000);
      },
      30000);
  Screenshot().save(save.arg("saved"));
  EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/Crash log for Veltane (1.3.1).txt"))
      << "saved in the working folder under a crash log's name";
  QFile::remove(QDir::currentPath() + "/Crash log for Veltane (1.3.1).txt");
  QFile::remove(QDir::currentPath() + "/" + proposed);
  ASSERT_TRUE(written) << "nothing saved as " << saved.toStdString();

  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  for (const char* typed : {"Pat Tester", "pat@example.com", "The bugs stop moving", "Start a game and pause it twice."})
    EXPECT_TRUE(text.contains(typed)) << typed << " is missing from:\n" << text.toStdString();
  EXPECT_FALSE(text.contains("Basic Information")) << "the profile was saved although its box is unticked";

  RunTool("xdotool", {"key", "ctrl+q"});
  if (!program->waitForFinished(30000)) {
    const auto quit = ScriptButtonOf("menu", "quit");
    ASSERT_TRUE(quit);
    ClickQuitUntilEnded(*program, place, *quit);
  }
}

}  // namespace
