/*
 * Tests the application object: the path of the running program, the filtering of one toolkit
 * warning, the routing of escaped errors, waiting without spinning, and the exit status of Run.
 * The tests in one process share that object, so a handler set on it stays until cleared. The exit
 * status cases throw from a timer or a thread; the handler's answer decides whether the loop goes
 * on, and a later timer ends a surviving loop with status 7.
 */
#include "framework/system/Application.h"

#include "framework/files/FolderItem.h"
#include "framework/system/Thread.h"
#include "framework/system/Timer.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(Application, ExecutableFileIsTheRunningTestProgram) {
  auto exe = fw::Application::ExecutableFile();
  ASSERT_FALSE(exe.IsNil());
  EXPECT_TRUE(exe->Exists());
  EXPECT_FALSE(exe->IsFolder());
  EXPECT_EQ(exe->Name(), "test_framework");
  EXPECT_EQ(std::filesystem::path(exe->NativePath()),
            std::filesystem::canonical("/proc/self/exe"));
}

TEST(Application, TheToolkitsWarningAboutAMissingSessionFolderIsNotPrinted) {
  char pattern[] = "/tmp/veltane-stderr-XXXXXX";
  const int file = ::mkstemp(pattern);
  ASSERT_GE(file, 0);
  std::fflush(stderr);
  // Keeps a second descriptor for the real stderr, so it can be put back after the standard one
  // has been pointed at the temporary file.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-test'");
  // The control message: it shows that the filter lets other warnings through and that the capture
  // works at all.
  qWarning("a warning that matters");
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  std::ifstream in(pattern);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(pattern);
  EXPECT_EQ(text.find("XDG_RUNTIME_DIR"), std::string::npos) << text;
  EXPECT_NE(text.find("a warning that matters"), std::string::npos) << text;
}

TEST(Application, DispatchRoutesEscapingErrorsToUnhandledException) {
  auto* app = fw::Application::Current();
  ASSERT_NE(app, nullptr);
  std::vector<std::string> seen;
  // Returning true marks the error as handled. The lambda holds a reference to the local seen, so
  // it is cleared before the test returns.
  app->UnhandledException = [&seen](const fw::RuntimeException& e) {
    seen.push_back(e.ClassName() + ":" + e.Message);
    return true;
  };
  fw::Dispatch([] { throw fw::OutOfBoundsException("index 9"); });
  fw::Dispatch([] { throw std::runtime_error("plain"); });
  fw::Dispatch([] { throw 42; });
  fw::Dispatch([] {});
  app->UnhandledException.Clear();
  // Other errors keep the class the language gives them.
  EXPECT_EQ(seen, (std::vector<std::string>{"OutOfBoundsException:index 9", "std::runtime_error:plain", "int:"}));
  EXPECT_FALSE(app->Quitting());
}

TEST(Application, RunUntilWaitsForEventsWithoutSpinning) {
  const std::clock_t cpuStart = std::clock();
  const auto wallStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(fw::Application::RunUntil([] { return false; }, 300));
  // clock counts processor time, so a busy wait would bring cpuMs close to wallMs; sleeping until
  // events come keeps it under half.
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - wallStart)
                          .count();
  EXPECT_GE(wallMs, 300);
  EXPECT_LT(cpuMs, static_cast<double>(wallMs) * 0.5);
}

enum class Handler { None, Refuses, Accepts };
enum class Source { TimerAction, ThreadBody };

struct ExitCase {
  const char* name;
  Handler handler;
  Source source;
  int status;
};

// Runs the application's loop with one failing entry; a later timer quits
// with status 7 if the loop is still running by then.
int RunWithOneFailure(const ExitCase& c) {
  fw::Application& app = *fw::Application::Current();
  if (c.handler != Handler::None) {
    const bool handled = c.handler == Handler::Accepts;
    app.UnhandledException = [handled](const fw::RuntimeException&) { return handled; };
  }
  fw::Timer failing;
  failing.Action = [] { throw fw::IOException("disk gone"); };
  // A period of 1 against 100 for quit makes the failure come well before the loop is asked to
  // stop.
  failing.SetPeriod(1);
  fw::Thread thread;
  thread.Run = [] {
    fw::Thread::Sleep(1);
    throw fw::IOException("disk gone");
  };
  fw::Timer quit;
  quit.Action = [&app] { app.Quit(7); };
  quit.SetPeriod(100);
  app.Open = [&] {
    if (c.source == Source::TimerAction) {
      failing.SetRunMode(fw::Timer::RunModes::Single);
    } else {
      thread.Start();
    }
    quit.SetRunMode(fw::Timer::RunModes::Single);
  };
  return app.Run();
}

// Run ends the process's one loop for good, so each case runs in a child
// process of its own.
TEST(ApplicationDeathTest, UnhandledErrorDecidesWhetherRunEndsWithStatusOne) {
  // The threadsafe style starts the test program afresh for each child instead of going on from a
  // bare fork, which matters because some cases start a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ExitCase cases[] = {
      {"no handler, timer", Handler::None, Source::TimerAction, 1},
      {"no handler, thread", Handler::None, Source::ThreadBody, 1},
      {"handler refuses, timer", Handler::Refuses, Source::TimerAction, 1},
      {"handler accepts, timer", Handler::Accepts, Source::TimerAction, 7},
      {"handler accepts, thread", Handler::Accepts, Source::ThreadBody, 7},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // _Exit ends the child with Run's result without running static destructors or exit handlers.
    // The pattern is matched against the child's stderr; the empty one, used for status 7, accepts
    // any output.
    EXPECT_EXIT(std::_Exit(RunWithOneFailure(c)), ::testing::ExitedWithCode(c.status),
                c.status == 1 ? "Unhandled IOException: disk gone" : "");
  }
}

}  // namespace
