// The crash road in a process of its own: the application as start-up
// registers it, the display switched to the game's mode, and a timer that
// throws. The crash form comes up (style -1) over a stopped game with the
// user's display mode back and the pointer shown; a further error while it
// is up is logged and let go; "Quit Now" quits in order (preferences saved)
// and the process ends with status 1. The child is this test binary run
// again on the one case below that only runs as a child.

#include "FakeDisplay.h"
#include "tests/app/AppTestPeers.h"

#include "app/App.h"
#include "app/Engine.h"
#include "app/Startup.h"
#include "core/CorePreferences.h"
#include "game/content/Veltane.h"
#include "services/BugReporter.h"
#include "windows/ccBugReporter.h"
#include "windows/wndBugReporter.h"

#include "framework/Application.h"
#include "framework/FolderItem.h"
#include "framework/Timer.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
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

// Runs in the child only: everything it finds goes to its standard output.
// Disabled, so that the suite never lists it as a test of its own.
TEST(CrashRoadChild, DISABLED_ThrowFromATimer) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only as the child of CrashRoadTest";
  auto* application = fw::Application::Current();
  ASSERT_NE(application, nullptr);
  App::_EarlyStartup(*application);
  Startup::RegisterServices();
  // The form's pictures, as the program finds them.
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES)));
  App::LoadPreferencesAndMakeRandom();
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
    Say("STYLE " + std::to_string(form->ReporterStyle));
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

}  // namespace
