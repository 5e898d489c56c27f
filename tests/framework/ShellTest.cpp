/*
 * Runs fw::Shell on small scripts and checks what it reports: both output streams, the exit code,
 * the reason for the end and launch errors. A test writes a script with Script, starts it, and
 * mostly calls RunToEnd before it looks at the results. The last test instead waits inside a
 * cooperative fw::Thread, to show that waiting leaves other threads their turns.
 */
#include "framework/system/Shell.h"

#include "framework/system/Application.h"
#include "framework/system/Thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using fw::Shell;

// Small shell scripts, written by the test into a folder of its own.
class ShellTest : public ::testing::Test {
 protected:
  std::string Script(const std::string& name, const std::string& body, bool executable = true) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  // Gives up after 1000 waits, so a stuck program fails the test instead of hanging it. The
  // assertion leaves only this helper; the calling test goes on.
  static void RunToEnd(Shell& shell) {
    for (int i = 0; i < 1000 && !shell.IsFinished(); ++i) shell.Wait(10);
    ASSERT_TRUE(shell.IsFinished());
  }

  // Has to stay above dir_, which is initialised from it.
  const veltanetest::TempFolder folder_{"veltane-shell"};
  const std::string dir_ = folder_.String();
};

TEST_F(ShellTest, OutputsAndExitCodeOfAFinishedProgram) {
  struct Case {
    const char* body;
    std::string out;
    std::string err;
    int32_t code;
  } cases[] = {
      {"echo out; exit 0", "out\n", "", 0},
      {"echo oops >&2; exit 3", "", "oops\n", 3},
      {"echo both; echo bad >&2; exit 1", "both\n", "bad\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Shell shell;
    // Every case overwrites the same script, which is fine because RunToEnd has seen the previous
    // one finish.
    ASSERT_TRUE(shell.Start(Script("tool", c.body), {}));
    RunToEnd(shell);
    EXPECT_EQ(shell.StandardOutput(), c.out);
    EXPECT_EQ(shell.StandardError(), c.err);
    EXPECT_EQ(shell.ExitCode(), c.code);
    EXPECT_EQ(shell.TerminationReason(), Shell::TerminationReasons::Exit);
    EXPECT_FALSE(shell.IsRunning());
  }
}

TEST_F(ShellTest, ArgumentsReachTheProgramUntouched) {
  Shell shell;
  // Passed through a shell, these would be split, expanded or run as commands, and the empty one
  // would vanish.
  std::vector<std::string> args = {"a b", "\"quoted\"", "$HOME", "; rm -rf /", ""};
  // printf repeats its format for each argument, so five arguments give five bracketed lines.
  ASSERT_TRUE(shell.Start(Script("args", "printf '[%s]\\n' \"$@\""), args));
  RunToEnd(shell);
  EXPECT_EQ(shell.StandardOutput(), "[a b]\n[\"quoted\"]\n[$HOME]\n[; rm -rf /]\n[]\n");
}

TEST_F(ShellTest, ProgramEndedBySignal) {
  Shell shell;
  ASSERT_TRUE(shell.Start(Script("killed", "echo before; kill -TERM $$; sleep 5"), {}));
  RunToEnd(shell);
  EXPECT_EQ(shell.TerminationReason(), Shell::TerminationReasons::UncaughtSignal);
  // After a signal the exit code holds the signal's number, 15 for SIGTERM.
  EXPECT_EQ(shell.ExitCode(), 15);
  EXPECT_EQ(shell.StandardOutput(), "before\n");
}

TEST_F(ShellTest, ProgramThatCannotStartSaysWhy) {
  // One path does not exist, the other is a script without execute permission.
  for (const std::string& path : {dir_ + "/missing", Script("plain", "echo no", false)}) {
    SCOPED_TRACE(path);
    Shell shell;
    EXPECT_FALSE(shell.Start(path, {}));
    EXPECT_FALSE(shell.IsRunning());
    EXPECT_FALSE(shell.LaunchErrorName().empty());
    EXPECT_FALSE(shell.LaunchErrorReason().empty());
  }
}

TEST_F(ShellTest, LargeOutputOnBothStreamsDoesNotStall) {
  Shell shell;
  ASSERT_TRUE(shell.Start(
      Script("chatty", "i=0; while [ $i -lt 4000 ]; do echo 0123456789012345678901234567890123456789; "
                       "echo 0123456789012345678901234567890123456789 >&2; i=$((i+1)); done"),
      {}));
  RunToEnd(shell);
  // 40 digits and a newline, 4000 times, make 164000 bytes a stream. That is more than a Linux
  // pipe holds by default, so draining one stream before the other would block the script.
  EXPECT_EQ(shell.StandardOutput().size(), 4000u * 41);
  EXPECT_EQ(shell.StandardError().size(), 4000u * 41);
}

TEST_F(ShellTest, WaitingOnACooperativeThreadLetsOthersRun) {
  auto script = Script("slow", "sleep 0.3; echo done");
  fw::Thread worker;
  Shell shell;
  bool finished = false;
  worker.Run = [&] {
    ASSERT_TRUE(shell.Start(script, {}));
    while (!shell.Wait(10)) {
    }
    finished = true;
  };
  int otherTurns = 0;
  fw::Thread other;
  other.Run = [&] {
    while (!finished) {
      ++otherTurns;
      fw::Thread::Sleep(5);
    }
  };
  worker.Start();
  other.Start();
  // The lambdas hold references to locals of this test, so it has to see finished before it
  // returns.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return finished; }, 10000));
  EXPECT_EQ(shell.StandardOutput(), "done\n");
  // A Wait that blocked the whole program would leave the other thread hardly a turn while the
  // script sleeps.
  EXPECT_GT(otherTurns, 5);
}

}  // namespace
