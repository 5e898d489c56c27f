// The crash road in a process of its own: the application as start-up
// registers it, the display switched to the game's mode, and a timer that
// throws. The crash form comes up (style -1) over a stopped game with the
// user's display mode back and the pointer shown; a further error while it
// is up is logged and let go; "Quit Now" quits in order (preferences saved)
// and the process ends with status 1. The child is this test binary run
// again on a case below that only runs as a child. The same form, on a
// display of the test's own and driven from outside, paints the windows it
// opens, and its Quit Now ends the program without a question.

#include "FakeDisplay.h"
#include "ProgramDriver.h"
#include "WindowDriver.h"
#include "tests/app/AppTestPeers.h"

#include "app/App.h"
#include "app/Engine.h"
#include "app/Startup.h"
#include "core/CorePreferences.h"
#include "game/content/Veltane.h"
#include "services/BugReporter.h"
#include "windows/ccBugReporter.h"
#include "windows/wndBugReporter.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/system/Timer.h"
#include "framework/controls/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

// Outside the anonymous namespace, so that the crash text can name it.
[[gnu::noinline]] void CrashRoadThrowFromTimer() { throw std::runtime_error("the timer broke"); }

namespace {

// Whether a file under the folder holds the text.
bool SomeFileHolds(const std::filesystem::path& folder, const std::string& text) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

constexpr char kChildVariable[] = "VELTANE_CRASH_ROAD_CHILD";

fw::Ref<wndBugReporter> CrashWindow() {
  for (int i = 0; i < fw::Window::WindowCount(); ++i)
    if (auto w = fw::Window::WindowAt(i).As<wndBugReporter>(); w && !w->IsClosed() && w->Visible()) return w;
  return nullptr;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The child's start, as the program's start-up makes it, with the form's
// pictures where the program finds them.
void StartAsTheProgram() {
  auto* application = fw::Application::Current();
  ASSERT_NE(application, nullptr);
  App::_EarlyStartup(*application);
  Startup::RegisterServices();
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES)));
  App::LoadPreferencesAndMakeRandom();
}

// Runs in the child only: everything it finds goes to its standard output.
// Disabled, so that the suite never lists it as a test of its own.
TEST(CrashRoadChild, DISABLED_ThrowFromATimer) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only as the child of CrashRoadTest";
  ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
  CorePreferences::SetPrefsValue("SwitchResolution", true, true);
  CorePreferences::SetPrefsValue("CrashRoadMarker", "kept");
  auto display = std::make_shared<FakeDisplay>();
  const fw::DisplayMode user = FakeDisplay::Mode(1280, 1024, 1);
  display->modes = {user, FakeDisplay::Mode(800, 600, 2, 60)};
  display->current = user;
  fw::DisplayModes::SetBackend(display);
  Veltane::WindowWidth = 800;
  Veltane::WindowHeight = 600;
  Engine::ChangeResolution();
  Say(std::string("GAME MODE ") + (Engine::IsResolution(800, 600) ? "yes" : "no"));

  // A clock of the game that must stop under the report.
  int ticksAfterCrash = 0;
  bool crashed = false;
  fw::Timer game;
  game.SetPeriod(5);
  game.Action = [&] {
    if (crashed) ++ticksAfterCrash;
  };
  game.SetRunMode(fw::Timer::RunModes::Multiple);

  fw::Timer bomb;
  bomb.SetPeriod(50);
  bomb.Action = [&] {
    crashed = true;
    CrashRoadThrowFromTimer();
  };
  bomb.SetRunMode(fw::Timer::RunModes::Single);

  // The user's side, while the modal crash form runs its own loop: a
  // toolkit timer, which the crash road does not stop.
  auto* probe = new QTimer();
  QObject::connect(probe, &QTimer::timeout, [&, probe] {
    const fw::Ref<wndBugReporter> window = CrashWindow();
    if (!window) return;
    probe->stop();
    const fw::Ref<ccBugReporter> form = window->myBugReporter();
    Say("STYLE " + std::to_string(static_cast<int64_t>(form->ReporterStyle)));
    Say("TITLE " + window->Title());
    Say("FIRST LINE " + form->TheCrashLog.substr(0, form->TheCrashLog.find('\n')));
    Say(std::string("TYPE LINE ") +
        (form->TheCrashLog.find("Exception Type: std::runtime_error") != std::string::npos ? "yes" : "no"));
    Say(std::string("THROW SITE ") +
        (form->TheCrashLog.find("CrashRoadThrowFromTimer") != std::string::npos ? "yes" : "no"));
    Say(std::string("USER MODE ") + (display->current == user ? "yes" : "no"));
    Say("GAME TICKS " + std::to_string(ticksAfterCrash));
    // A further error under the report is let go; the form stays.
    fw::Dispatch([] { throw fw::IOException("a second error"); });
    Say(std::string("FORM AFTER SECOND ") + (CrashWindow() ? "yes" : "no"));
    // Looked at once it has painted, then "Quit Now".
    QTimer::singleShot(1500, [&, form] {
      if (const char* shot = std::getenv("VELTANE_CRASH_ROAD_SHOT")) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(shot);
      }
      App::ExitProcess = [&](int status) {
        Say(std::string("USER MODE AT EXIT ") + (display->current == user ? "yes" : "no"));
        Say(std::string("PREFS SAVED ") +
            (SomeFileHolds(std::getenv("XDG_CONFIG_HOME"), "CrashRoadMarker") ? "yes" : "no"));
        Say("EXIT " + std::to_string(status));
        std::_Exit(status);
      };
      form->btnCloseQuitFirstPage()->Push();
    });
  });
  probe->start(50);

  fw::Application::RunUntil([] { return false; }, 60000);
  Say("NO CRASH FORM");
}

// The crash form left to the user: started as the program's start-up
// starts it, a timer that throws, and nothing else; the test drives the form
// from outside. Its end says the exit status.
TEST(CrashRoadChild, DISABLED_ThrowAndLeaveTheFormToTheUser) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only as the child of CrashWindowProgramTest";
  ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
  App::ExitProcess = [](int status) {
    Say("EXIT " + std::to_string(status));
    std::_Exit(status);
  };
  fw::Timer bomb;
  bomb.SetPeriod(50);
  bomb.Action = [] { CrashRoadThrowFromTimer(); };
  bomb.SetRunMode(fw::Timer::RunModes::Single);
  fw::Application::RunUntil([] { return false; }, 300000);
  Say("NO CRASH FORM");
}

TEST(CrashRoadTest, AnErrorFromATimerShowsTheCrashFormAndQuitNowEndsWithStatusOne) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildVariable, "1");
  const QString shot = QString(VELTANE_TEST_OUTPUT) + "/crash-form.png";
  env.insert("VELTANE_CRASH_ROAD_SHOT", shot);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=CrashRoadChild.DISABLED_ThrowFromATimer", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForStarted(30000));
  ASSERT_TRUE(child.waitForFinished(120000)) << "the child did not end";
  const std::string out = child.readAllStandardOutput().toStdString();
  SCOPED_TRACE(out + child.readAllStandardError().toStdString());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 1);
  for (const char* line : {"GAME MODE yes", "STYLE -1", "FIRST LINE ------> RS Stack: Begin <------", "TYPE LINE yes",
                           "THROW SITE yes", "USER MODE yes", "GAME TICKS 0", "FORM AFTER SECOND yes",
                           "USER MODE AT EXIT yes", "PREFS SAVED yes", "EXIT 1"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line;
  EXPECT_EQ(out.find("NO CRASH FORM"), std::string::npos);
}

using namespace programdriver;

// The windows the crash form opens over itself are painted, and the
// screenshots show them so: Preview..., the box that Send Report gives
// without a service, and the question before typed text is closed away.
// With the game's window gone, the bare root stands beside the form; a
// screenshot that could not read the screen then, or read it black, had
// these windows pass for black ones.
class CrashWindowProgramTest : public ProgramOnOwnDisplay {};

TEST_F(CrashWindowProgramTest, TheWindowsItOpensArePainted) {
  const QString home = QString(VELTANE_TEST_OUTPUT) + "/crash-window-home";
  QDir(home).removeRecursively();
  QDir().mkpath(home + "/config/veltane");
  ASSERT_TRUE(WritePreferences(home, kNoChecks));
  QProcess child;
  QProcessEnvironment env = Environment();
  env.insert(kChildVariable, "1");
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_STATE_HOME", home + "/state");
  env.insert("SDL_AUDIODRIVER", "dummy");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CrashRoadChild.DISABLED_ThrowAndLeaveTheFormToTheUser",
                                                        "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForStarted(30000));
  struct EndChild {
    QProcess& p;
    ~EndChild() {
      if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
      }
    }
  } endChild{child};
  const qint64 pid = child.processId();
  QRect form;
  ASSERT_TRUE(WaitFor([&] { return !WindowTitled(pid, "Veltane has crashed!", &form).isEmpty(); }, 60000))
      << "no crash form";
  QThread::msleep(1000);
  const QStringList before = VisibleWindows(pid);
  auto added = [&] {
    QStringList windows;
    for (const QString& id : VisibleWindows(pid))
      if (!before.contains(id)) windows << id;
    return windows;
  };
  const QString out = QString(VELTANE_TEST_OUTPUT);
  // The form's buttons along its foot, and its steps field.
  const int foot = form.top() + 514;
  struct Opened {
    const char* name;
    int x;  // the button, from the form's left
    const char* answer;
  } opened[] = {{"preview", 242, "Return"}, {"send-report", 522, "Return"}, {"discard-question", 0, "Return"}};
  for (const Opened& o : opened) {
    SCOPED_TRACE(o.name);
    if (o.x) {
      ClickAt(form.left() + o.x, foot);
    } else {
      TypeAt(form.left() + 360, form.top() + 383, "Clicked Play.");
      QThread::msleep(500);
      RunTool("xdotool", {"key", "Escape"});
    }
    ASSERT_TRUE(WaitFor([&] { return added().size() == 1; }, 20000)) << "no window opened";
    const QRect window = WindowGeometry(added().first());
    QImage shot;
    EXPECT_TRUE(ShowsLightAt(window.center(), 200, shot)) << "the window is not painted";
    EXPECT_FALSE(shot.isNull()) << "the screen could not be read";
    shot.save(out + "/crash-window-" + o.name + ".png");
    RunTool("xdotool", {"key", o.answer});
    EXPECT_TRUE(WaitFor([&] { return added().isEmpty(); }, 20000)) << "the window stayed";
  }
  // Keep Editing kept the form; Quit Now is the user's choice and ends it.
  EXPECT_FALSE(WindowTitled(pid, "Veltane has crashed!").isEmpty());
  ClickAt(form.left() + 142, foot);
  const bool ended = child.waitForFinished(60000);
  if (!ended) Screenshot().save(out + "/crash-window-not-ended.png");
  ASSERT_TRUE(ended) << "Quit Now did not end the program: " << VisibleWindows(pid).join(", ").toStdString();
  EXPECT_NE(child.readAllStandardOutput().indexOf("EXIT 1\n"), -1);
}

}  // namespace
