/*
 * Runs real shell scripts through NSTaskTVX and checks exit codes, captured text, argument passing
 * and the report for a tool that cannot start. The static Run returns the code and fills a result
 * string, while Run on an instance leaves its outcome in HadError, ErrorCode and Result. The later
 * tests show that waiting for a tool holds up neither timers nor other workers.
 */
#include "core/NSTaskTVX.h"

#include "framework/system/Application.h"
#include "framework/system/Thread.h"
#include "framework/system/Timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// Tools for the runner: small shell scripts the test writes into a folder
// of its own.
class NSTaskTVXTest : public ::testing::Test {
 protected:
  std::string Tool(const std::string& name, const std::string& body, bool executable = true) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement. It has to, since Linux refuses to
    // execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  const veltanetest::TempFolder folder_{"veltane-tool"};
  // Reads folder_, so it has to stay declared after it.
  const std::string dir_ = folder_.String();
};

TEST_F(NSTaskTVXTest, ExitCodeAndResultText) {
  struct Case {
    const char* body;
    bool normalize;
    int64_t code;
    std::string result;
  } cases[] = {
      {"printf 'a\\r\\nb'", true, 0, "a\nb"},
      {"printf 'a\\r\\nb'", false, 0, "a\r\nb"},
      {"printf 'x\\ry'", true, 0, "x\ny"},
      {"echo problem >&2; exit 3", true, 3, "problem\n"},
      {"echo problem >&2; exit 0", true, 0, ""},
      {"echo fine; echo problem >&2; exit 1", true, 1, "fine\n"},
      {"printf 'caf\\351'", true, 0, "caf\xc3\xa9"},
  };
  // Error output becomes the result only when the tool fails and printed nothing on standard
  // output: "problem" is returned with exit 3, but dropped with exit 0 or once "fine" was printed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A starting text shows that Run replaces the result even when the tool gives none.
    std::string result = "untouched";
    int64_t code = NSTaskTVX::Run(Tool("tool", c.body), {}, result, c.normalize);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(NSTaskTVXTest, EachArgumentReachesTheToolWhole) {
  std::string result;
  // The quotes and $(id) must arrive as typed, which they would not if a shell parsed the command
  // line first.
  EXPECT_EQ(NSTaskTVX::Run(Tool("args", "printf '<%s>' \"$@\""), {"-v", "a b", "'q'", "$(id)"}, result,
                           false),
            0);
  EXPECT_EQ(result, "<-v><a b><'q'><$(id)>");
  EXPECT_EQ(NSTaskTVX::Run(Tool("none", "echo $#"), {}, result, false), 0);
  EXPECT_EQ(result, "0\n");
}

TEST_F(NSTaskTVXTest, ToolEndedBySignal) {
  std::string result;
  int64_t code = NSTaskTVX::Run(Tool("killed", "kill -KILL $$"), {}, result, true);
  // A tool ended by a signal reports the bare signal number, 9 for SIGKILL, and not the shell's
  // 137.
  EXPECT_EQ(code, 9);
}

TEST_F(NSTaskTVXTest, ToolThatCannotStartNeverLooksSuccessful) {
  NSTaskTVX missing;
  missing.Run(dir_ + "/no-such-tool", {}, true);
  EXPECT_TRUE(missing.HadError);
  EXPECT_EQ(missing.ErrorCode, -1);
  EXPECT_EQ(missing.Result, "Failed to execute the command was the tool was not found: " + dir_ + "/no-such-tool");

  NSTaskTVX relative;
  // A bare name is not looked up in the search path, although sh exists.
  relative.Run("sh", {"-c", "echo hi"}, true);
  EXPECT_TRUE(relative.HadError);
  EXPECT_EQ(relative.ErrorCode, -1);

  NSTaskTVX refused;
  refused.Run(Tool("plain", "echo no", false), {}, true);
  EXPECT_TRUE(refused.HadError);
  EXPECT_EQ(refused.ErrorCode, -1);
  // The system's reason, two line ends, then the name of the failure.
  auto gap = refused.Result.find("\n\n");
  ASSERT_NE(gap, std::string::npos);
  EXPECT_GT(gap, 0u);
  EXPECT_LT(gap + 2, refused.Result.size());
}

TEST_F(NSTaskTVXTest, LargeOutputOnBothStreamsFinishes) {
  std::string result;
  int64_t code = NSTaskTVX::Run(
      Tool("chatty", "i=0; while [ $i -lt 5000 ]; do echo 0123456789012345678901234567890123456789; "
                     "echo 0123456789012345678901234567890123456789 >&2; i=$((i+1)); done; exit 1"),
      {}, result, true);
  EXPECT_EQ(code, 1);
  // Each line is 40 digits and a line end, so each stream carries 205,000 bytes. That is more than
  // a Linux pipe holds by default, so both have to be drained while the tool runs or it would
  // block.
  EXPECT_EQ(result.size(), 5000u * 41);
}

TEST_F(NSTaskTVXTest, TimersKeepFiringWhileTheToolRuns) {
  fw::Timer timer;
  int firings = 0;
  timer.Action = [&] { ++firings; };
  timer.SetPeriod(10);
  timer.SetRunMode(fw::Timer::RunModes::Multiple);
  std::string result;
  EXPECT_EQ(NSTaskTVX::Run(Tool("slow", "sleep 0.4; echo done"), {}, result, true), 0);
  EXPECT_EQ(result, "done\n");
  // A run that blocked the loop would leave the count near zero.
  EXPECT_GT(firings, 10);
}

TEST_F(NSTaskTVXTest, TwoWorkersRunToolsAtOnce) {
  std::string first;
  std::string second;
  int ended = 0;
  auto a = Tool("a", "sleep 0.2; echo first");
  auto b = Tool("b", "echo second; sleep 0.1");
  fw::Thread one;
  one.Run = [&] {
    NSTaskTVX::Run(a, {}, first, true);
    ++ended;
  };
  fw::Thread two;
  two.Run = [&] {
    NSTaskTVX::Run(b, {}, second, true);
    ++ended;
  };
  one.Start();
  two.Start();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return ended == 2; }, 10000));
  EXPECT_EQ(first, "first\n");
  EXPECT_EQ(second, "second\n");
}

}  // namespace
