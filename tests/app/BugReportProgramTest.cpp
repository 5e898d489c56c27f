// Bug reports on the real program, driven from outside as a user would:
// Help > Contact Support... from the menu's pop-up, the form filled in and
// sent to the service tool on loopback, which holds the report while the
// form shows its received page; Escape on a typed message asks before it
// closes, and so does Ctrl+Q before the program quits; and a program that a fatal signal ends leaves a report that the
// next start offers in its floating window.

#include "ProgramDriver.h"
#include "WindowDriver.h"
#include "tests/common/ServiceTool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace programdriver;

// The visible window of the process with that title, or an empty rectangle.
QRect WindowNamed(qint64 pid, const QString& title) {
  QRect geometry;
  return WindowTitled(pid, title, &geometry).isEmpty() ? QRect() : geometry;
}

// File > Close with the keyboard, on the window of that title.
void CloseWindowNamed(qint64 pid, const QString& title) {
  const QRect window = WindowNamed(pid, title);
  if (window.isEmpty()) return;
  // A click on its face gives it the keyboard (no window manager here).
  ClickAt(window.left() + 30, window.bottom() - 20);
  RunTool("xdotool", {"key", "ctrl+w"});
}

class BugReportProgramTest : public ProgramOnOwnDisplay {
 protected:
  void SetUp() override {
    ProgramOnOwnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    home = QString(VELTANE_TEST_OUTPUT) + "/bugreport-home-" +
           QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/config/veltane");
    ASSERT_TRUE(WritePreferences(home, kNoChecks));
    Environment().insert("XDG_STATE_HOME", home + "/state");
  }
  void TearDown() override {
    Environment().remove("XDG_STATE_HOME");
    Environment().remove("VELTANE_SERVICE_URL");
    Environment().remove("VELTANE_SERVICE_CA");
  }

  // Starts the program and waits for its menu.
  Program StartAtMenu() {
    Program program = StartProgram(home);
    if (!program) return nullptr;
    QImage shot;
    EXPECT_TRUE(WaitFor([&] { return IsMenu(shot = Screenshot(), place); }, 120000)) << "no menu";
    return program;
  }

  void Quit(Program& program) {
    const auto quit = ScriptButtonOf("menu", "quit");
    ASSERT_TRUE(quit);
    bool ended = false;
    for (int tries = 0; tries < 4 && !ended; ++tries) {
      Click(place, *quit);
      ended = program->waitForFinished(20000);
    }
    ASSERT_TRUE(ended) << "the program did not quit";
  }

  // Help > Contact Support... from the menu's pop-up (a secondary click):
  // the second of the Help menu's items. `form` is where the form's own
  // top left corner is: it fills the window below its menu bar, if it has one.
  void OpenContactSupport(qint64 pid, QPoint& form) {
    ASSERT_TRUE(ChooseFromHelpMenu(pid, 0.27)) << "the Help menu did not open";
    QRect window;
    ASSERT_TRUE(WaitFor([&] { return !(window = WindowNamed(pid, "Contact Support")).isEmpty(); }, 20000))
        << "no Contact Support window";
    QThread::msleep(1000);
    form = QPoint(window.left(), window.top() + std::max(0, window.height() - 550));
  }

  // The program at the menu with Contact Support open and a message typed
  // in it; `form` is the form's top left corner (see OpenContactSupport),
  // `before` the windows then shown.
  void StartWithTypedMessage(Program& program, qint64& pid, QPoint& form, QStringList& before) {
    program = StartAtMenu();
    ASSERT_TRUE(program);
    pid = program->processId();
    ASSERT_NO_FATAL_FAILURE(OpenContactSupport(pid, form));
    TypeAt(form.x() + 300, form.y() + 300, "Start a game and pause it twice.");
    QThread::msleep(500);
    before = VisibleWindows(pid);
  }

  QString home;
};

TEST_F(BugReportProgramTest, ContactSupportSendsAReportThatTheServiceHolds) {
  ServiceTool service;
  ASSERT_TRUE(service.Start()) << service.Error();
  Environment().insert("VELTANE_SERVICE_URL", QString::fromStdString(service.Url()));
  Environment().insert("VELTANE_SERVICE_CA", QString::fromStdString(service.Certificate().string()));
  Program program = StartAtMenu();
  ASSERT_TRUE(program);
  const qint64 pid = program->processId();

  QPoint form;
  ASSERT_NO_FATAL_FAILURE(OpenContactSupport(pid, form));
  const int top = form.y();
  const int left = form.x();
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/contact-support-open.png");

  TypeAt(left + 260, top + 106, "Pat Tester");
  TypeAt(left + 260, top + 140, "pat@example.com");
  TypeAt(left + 300, top + 213, "The bugs stop moving");
  TypeAt(left + 300, top + 300, "Start a game and pause it twice.");
  ClickAt(left + 104, top + 476);  // Attach anonymous system information
  QThread::msleep(500);
  Screenshot().save(QString(VELTANE_TEST_OUTPUT) + "/contact-support-filled.png");
  ClickAt(left + 523, top + 516);  // Send Report

  // The service holds the report as a file.
  std::string report;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(service.Reports(), ec)) {
          std::ifstream in(entry.path(), std::ios::binary);
          report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
          if (!report.empty()) return true;
        }
        return false;
      },
      60000))
      << "the service holds no report";
  EXPECT_NE(report.find("pat@example.com"), std::string::npos) << report;
  EXPECT_NE(report.find("The bugs stop moving"), std::string::npos) << report;
  EXPECT_NE(report.find("Basic Information"), std::string::npos) << "the profile asked for is attached";

  // The received page: the text area of the first page is gone where the
  // page's grey now stands, and the smile is drawn above the message.
  QImage shot;
  const bool received = WaitFor(
      [&] {
        shot = Screenshot();
        const QRgb where = shot.pixel(left + 150, top + 420);
        const bool grey = qRed(where) < 245 && qAbs(qRed(where) - qBlue(where)) < 12;
        int drawn = 0;
        for (int y = top + 130; y < top + 230; y += 4)
          for (int x = left + 250; x < left + 350; x += 4) drawn += qGray(shot.pixel(x, y)) < 200 ? 1 : 0;
        return grey && drawn > 20;
      },
      30000);
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/contact-support-received.png");
  EXPECT_TRUE(received) << "the form does not show the received page";
  // File > Close (the keyboard's Ctrl+W) closes it.
  CloseWindowNamed(pid, "Contact Support");
  EXPECT_TRUE(WaitFor([&] { return WindowNamed(pid, "Contact Support").isEmpty(); }, 20000));
  Quit(program);
}

// The visible windows of the process that were not among those before.
QStringList NewWindows(qint64 pid, const QStringList& before) {
  QStringList added;
  for (const QString& id : VisibleWindows(pid))
    if (!before.contains(id)) added << id;
  return added;
}

// A typed message is never closed away without a word: Escape asks first,
// and the question is answered from the keyboard. Return and Escape keep
// editing (the text is still there: the next Escape asks again); Tab to
// Discard and Space close the window.
TEST_F(BugReportProgramTest, EscapeOnATypedMessageAsksAndOnlyDiscardCloses) {
  Program program;
  qint64 pid = 0;
  QPoint form;
  QStringList before;
  ASSERT_NO_FATAL_FAILURE(StartWithTypedMessage(program, pid, form, before));

  const QString out = QString(VELTANE_TEST_OUTPUT);
  for (const char* answer : {"Return", "Escape"}) {
    SCOPED_TRACE(answer);
    RunTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return NewWindows(pid, before).size() == 1; }, 20000)) << "no question";
    QImage shot;
    // The question's face, light, over the form.
    const QRect box = WindowGeometry(NewWindows(pid, before).first());
    EXPECT_TRUE(ShowsLightAt(box.center(), 200, shot));
    shot.save(out + "/contact-support-discard-question.png");
    RunTool("xdotool", {"key", answer});
    EXPECT_TRUE(WaitFor([&] { return NewWindows(pid, before).isEmpty(); }, 20000)) << "the question stayed";
    QThread::msleep(500);
    EXPECT_FALSE(WindowNamed(pid, "Contact Support").isEmpty()) << "keeping the text closed the window";
  }

  // File > Close's key asks too; Discard, reached with Tab, closes.
  RunTool("xdotool", {"key", "ctrl+w"});
  ASSERT_TRUE(WaitFor([&] { return NewWindows(pid, before).size() == 1; }, 20000)) << "no question";
  RunTool("xdotool", {"key", "Tab"});
  QThread::msleep(300);
  Screenshot().save(out + "/contact-support-discard-chosen.png");
  RunTool("xdotool", {"key", "space"});
  EXPECT_TRUE(WaitFor([&] { return WindowNamed(pid, "Contact Support").isEmpty(); }, 20000))
      << "Discard did not close the window";
  EXPECT_TRUE(NewWindows(pid, before).isEmpty());
  Quit(program);
}

// Quitting over a typed message asks the same first: Ctrl+Q (File > Quit's
// key) and the menu's Quit button put the question up; Keep Editing, the
// default, cancels the quit with the text kept and the menu running;
// Discard lets the program end.
TEST_F(BugReportProgramTest, QuittingOverATypedMessageAsksAndOnlyDiscardQuits) {
  Program program;
  qint64 pid = 0;
  QPoint form;
  QStringList before;
  ASSERT_NO_FATAL_FAILURE(StartWithTypedMessage(program, pid, form, before));

  RunTool("xdotool", {"key", "ctrl+q"});
  ASSERT_TRUE(WaitFor([&] { return NewWindows(pid, before).size() == 1; }, 20000)) << "Ctrl+Q did not ask";
  QImage shot;
  const QRect box = WindowGeometry(NewWindows(pid, before).first());
  EXPECT_TRUE(ShowsLightAt(box.center(), 200, shot));
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/contact-support-quit-question.png");
  RunTool("xdotool", {"key", "Return"});
  EXPECT_TRUE(WaitFor([&] { return NewWindows(pid, before).isEmpty(); }, 20000)) << "the question stayed";
  EXPECT_FALSE(program->waitForFinished(3000)) << "Keep Editing did not cancel the quit";
  EXPECT_FALSE(WindowNamed(pid, "Contact Support").isEmpty()) << "keeping the text closed the window";

  // The menu's Quit button asks the same, and the menu goes on after Keep
  // Editing. (A click on the question's face gives it the keyboard: the
  // click on the game kept it there, and no window manager moves it.)
  const auto quit = ScriptButtonOf("menu", "quit");
  ASSERT_TRUE(quit);
  Click(place, *quit);
  ASSERT_TRUE(WaitFor([&] { return NewWindows(pid, before).size() == 1; }, 20000)) << "Quit did not ask";
  const QRect again = WindowGeometry(NewWindows(pid, before).first());
  ClickAt(again.left() + 10, again.top() + 10);
  RunTool("xdotool", {"key", "Return"});
  EXPECT_TRUE(WaitFor([&] { return NewWindows(pid, before).isEmpty(); }, 20000)) << "the question stayed";
  EXPECT_FALSE(program->waitForFinished(3000)) << "Keep Editing did not cancel the menu's quit";
  // The game draws its own pointer: moved over the menu, it is drawn there.
  const QImage still = Screenshot();
  RunTool("xdotool", {"mousemove", "150", "700"});
  QThread::msleep(300);
  RunTool("xdotool", {"mousemove", "160", "710"});
  EXPECT_TRUE(WaitFor(
      [&] {
        const QImage now = Screenshot();
        int changed = 0;
        for (int y = 620; y < 800; y += 4)
          for (int x = 80; x < 260; x += 4) changed += now.valid(x, y) && now.pixel(x, y) != still.pixel(x, y);
        return changed > 20;
      },
      20000))
      << "the menu stopped";

  TypeAt(form.x() + 300, form.y() + 300, " ");
  RunTool("xdotool", {"key", "ctrl+q"});
  ASSERT_TRUE(WaitFor([&] { return NewWindows(pid, before).size() == 1; }, 20000)) << "no question";
  const QRect last = WindowGeometry(NewWindows(pid, before).first());
  ClickAt(last.left() + 10, last.top() + 10);
  RunTool("xdotool", {"key", "Tab"});
  QThread::msleep(300);
  RunTool("xdotool", {"key", "space"});
  EXPECT_TRUE(program->waitForFinished(30000)) << "Discard did not let the quit go on";
  EXPECT_EQ(program->exitCode(), 0);
}

TEST_F(BugReportProgramTest, AFatalSignalLeavesAReportThatTheNextStartOffers) {
  Program program = StartAtMenu();
  ASSERT_TRUE(program);
  ::kill(pid_t(program->processId()), SIGSEGV);
  ASSERT_TRUE(program->waitForFinished(60000));
  EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
  const QString reports = home + "/state/veltane/DiagnosticReports";
  QStringList found = QDir(reports).entryList(QDir::Files);
  ASSERT_EQ(found.size(), 1) << found.join(", ").toStdString();
  QFile report(reports + "/" + found[0]);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QByteArray text = report.readAll();
  EXPECT_TRUE(text.startsWith("Version: 1.3.1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Signal: SIGSEGV")) << text.toStdString();

  // The next start offers it, floating beside the game.
  program = StartProgram(home);
  ASSERT_TRUE(program);
  QRect offered;
  ASSERT_TRUE(WaitFor([&] { return !(offered = WindowNamed(program->processId(), "Submit Crash Logs")).isEmpty(); },
                      120000))
      << "the report was not offered";
  // In front of the game: the form's light grey beside its buttons.
  QImage shot;
  const bool inFront = ShowsLightAt({offered.left() + 30, offered.bottom() - 20}, 200, shot);
  shot.save(QString(VELTANE_TEST_OUTPUT) + "/crash-report-offered.png");
  EXPECT_TRUE(inFront) << "the offer is behind the game";
  EXPECT_TRUE(QFile::exists(report.fileName())) << "the report went before its window closed";
  // Quitting closes it (a window manager's close button would too; this
  // server has none), and with it the report goes.
  Quit(program);
  EXPECT_FALSE(QFile::exists(report.fileName())) << "closing the window did not remove the report";
  // Offered once only.
  program = StartAtMenu();
  ASSERT_TRUE(program);
  QThread::msleep(3000);
  EXPECT_TRUE(WindowNamed(program->processId(), "Submit Crash Logs").isEmpty());
  Quit(program);
}

}  // namespace
