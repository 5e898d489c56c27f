// "Save Report..." on the real program, driven from outside as a user
// would: with no service to send to, Contact Support offers to save the
// report; the save dialog starts in the user's documents folder with a
// name that says it is a support message, and the file keeps what the user
// typed (and no system profile, the box being unticked). A report sent to
// an address where nothing listens says why in a box that bears the
// program's name, and then offers to save it the same way.

#include "ProgramDriver.h"
#include "WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace programdriver;

class SaveReportProgramTest : public ProgramOnOwnDisplay {
 protected:
  void SetUp() override {
    ProgramOnOwnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A home of each test's own: the tests may run side by side.
    home = QString(VELTANE_TEST_OUTPUT) + "/save-report-home-" +
           QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/Documents");
    ASSERT_TRUE(WritePreferences(home, kNoChecks));
    Environment().insert("XDG_STATE_HOME", home + "/state");
    Environment().remove("VELTANE_SERVICE_URL");
  }
  void TearDown() override {
    Environment().remove("XDG_STATE_HOME");
    Environment().remove("VELTANE_SERVICE_URL");
  }

  // Starts the program and opens Help > Contact Support... (the second of
  // the Help menu's items); `form` is the form's top left corner.
  void OpenContactSupport(Program& program, QPoint& form) {
    program = StartProgram(home);
    ASSERT_TRUE(program);
    QImage shot;
    ASSERT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
    const qint64 pid = program->processId();
    ASSERT_TRUE(ChooseFromHelpMenu(pid, 0.27)) << "no Help menu";
    QRect window;
    ASSERT_TRUE(WaitFor([&] { return !WindowTitled(pid, "Contact Support", &window).isEmpty(); }, 20000))
        << "no Contact Support window";
    QThread::msleep(1000);
    // The form fills the window below its menu bar, if it has one.
    form = QPoint(window.left(), window.top() + std::max(0, window.height() - 550));
  }

  static void Fill(const QPoint& form) {
    TypeAt(form.x() + 260, form.y() + 106, "Pat Tester");
    TypeAt(form.x() + 260, form.y() + 140, "pat@example.com");
    TypeAt(form.x() + 300, form.y() + 213, "The bugs stop moving");
    TypeAt(form.x() + 300, form.y() + 300, "Start a game and pause it twice.");
    QThread::msleep(500);
  }

  // The window of the process that shows up after the click, or "".
  static QString NewWindowAfter(qint64 pid, const std::function<void()>& click) {
    const QStringList before = VisibleWindows(pid);
    click();
    QString added;
    WaitFor(
        [&] {
          for (const QString& id : VisibleWindows(pid))
            if (!before.contains(id)) added = id;
          return !added.isEmpty();
        },
        20000);
    return added;
  }

  // Save Report..., then the dialog's own Save (Enter) on the name it
  // proposes; the saved file must keep what Fill typed.
  void SaveAndCheck(qint64 pid, const QPoint& form, const QString& shots) {
    const QString proposed = "Support message for Veltane (1.3.1).txt";
    // Where the program was started: no report may land there.
    QFile::remove(QDir::currentPath() + "/" + proposed);
    QFile::remove(QDir::currentPath() + "/Crash log for Veltane (1.3.1).txt");
    const QString dialog = NewWindowAfter(pid, [&] { ClickAt(form.x() + 395, form.y() + 515); });
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog";
    QThread::msleep(1500);
    Screenshot().save(shots.arg("dialog"));
    const QString saved = home + "/Documents/" + proposed;
    const bool written = WaitFor(
        [&] {
          RunTool("xdotool", {"windowfocus", dialog});
          RunTool("xdotool", {"key", "Return"});
          return WaitFor([&] { return QFile::exists(saved); }, 3000);
        },
        30000);
    Screenshot().save(shots.arg("saved"));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/Crash log for Veltane (1.3.1).txt"))
        << "saved in the working folder under a crash log's name";
    QFile::remove(QDir::currentPath() + "/Crash log for Veltane (1.3.1).txt");
    QFile::remove(QDir::currentPath() + "/" + proposed);
    ASSERT_TRUE(written) << "nothing saved as " << saved.toStdString();

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* typed :
         {"Pat Tester", "pat@example.com", "The bugs stop moving", "Start a game and pause it twice."})
      EXPECT_TRUE(text.contains(typed)) << typed << " is missing from:\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Basic Information")) << "the profile was saved although its box is unticked";
  }

  void Quit(Program& program) {
    RunTool("xdotool", {"key", "ctrl+q"});
    if (!program->waitForFinished(30000)) {
      const auto quit = ScriptButtonOf("menu", "quit");
      ASSERT_TRUE(quit);
      ClickQuitUntilEnded(*program, place, *quit);
    }
  }

  QString home;
};

TEST_F(SaveReportProgramTest, TheSavedReportKeepsWhatTheUserTypedInTheDocumentsFolder) {
  const QString shots = QString(VELTANE_TEST_OUTPUT) + "/save-report-%1.png";
  Program program;
  QPoint form;
  ASSERT_NO_FATAL_FAILURE(OpenContactSupport(program, form));
  Fill(form);
  Screenshot().save(shots.arg("filled"));
  ASSERT_NO_FATAL_FAILURE(SaveAndCheck(program->processId(), form, shots));
  Quit(program);
}

TEST_F(SaveReportProgramTest, AReportThatCannotBeSentSaysWhyAndCanStillBeSaved) {
  const QString shots = QString(VELTANE_TEST_OUTPUT) + "/send-failed-%1.png";
  // Nothing listens on port 1 of this machine.
  Environment().insert("VELTANE_SERVICE_URL", "https://127.0.0.1:1");
  Program program;
  QPoint form;
  ASSERT_NO_FATAL_FAILURE(OpenContactSupport(program, form));
  const qint64 pid = program->processId();
  Fill(form);
  const QString box = NewWindowAfter(pid, [&] { ClickAt(form.x() + 523, form.y() + 516); });  // Send Report
  ASSERT_FALSE(box.isEmpty()) << "no box after Send Report";
  QThread::msleep(1000);
  Screenshot().save(shots.arg("box"));
  EXPECT_EQ(QString::fromUtf8(RunTool("xdotool", {"getwindowname", box})).trimmed().toStdString(), "Veltane");
  // The box is as tall as its reason needs: more than the heading alone.
  EXPECT_GT(WindowGeometry(box).height(), 106);
  // Its OK button (Return) closes it; the form then offers to save.
  ASSERT_TRUE(WaitFor(
      [&] {
        RunTool("xdotool", {"windowfocus", box});
        RunTool("xdotool", {"key", "Return"});
        return WaitFor([&] { return !VisibleWindows(pid).contains(box); }, 3000);
      },
      20000))
      << "the box did not close";
  ASSERT_NO_FATAL_FAILURE(SaveAndCheck(pid, form, shots));
  Quit(program);
}

}  // namespace
