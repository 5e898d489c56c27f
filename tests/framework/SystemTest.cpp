#include "framework/System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(System, InjectedClockDrivesMicrosecondsAndTicks) {
  double now = 1'000'000.0;
  fw::System::SetClock([&now] { return now; });
  EXPECT_DOUBLE_EQ(fw::System::Microseconds(), 1'000'000.0);
  EXPECT_EQ(fw::System::Ticks(), 60);
  now += 16'667.0;
  EXPECT_EQ(fw::System::Ticks(), 61);
  fw::System::SetClock(nullptr);
  double a = fw::System::Microseconds();
  double b = fw::System::Microseconds();
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0.0);
}

TEST(System, DebugLogReachesTheInstalledSink) {
  std::vector<std::string> lines;
  fw::System::SetDebugLogSink([&lines](std::string_view s) { lines.emplace_back(s); });
  fw::System::DebugLog("first");
  fw::System::DebugLog("second line");
  fw::System::SetDebugLogSink(nullptr);
  fw::System::DebugLog("not captured");
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second line"}));
}

}  // namespace
