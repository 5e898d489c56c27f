/*
 * Compares the framework's clock, debug log and system queries with values known from elsewhere.
 * Time and log output are made predictable by installing lambdas that work on the test's locals,
 * then removing them with nullptr. The account, process, kernel and processor answers are instead
 * checked against direct system calls made in the same process.
 */
#include "framework/base/System.h"
#include "framework/system/SystemInformation.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(System, InjectedClockDrivesMicrosecondsAndTicks) {
  double now = 1'000'000.0;
  // The lambda reads now by reference, so the later increment moves the clock without another
  // SetClock; it must be removed before now goes out of scope.
  fw::System::SetClock([&now] { return now; });
  EXPECT_DOUBLE_EQ(fw::System::Microseconds(), 1'000'000.0);
  // Ticks count sixtieths of a second: 1,000,000 microseconds make 60, and 1,016,667 make
  // 61.00002, just past the next tick.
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
  // Each view is copied into an owned string, so lines stays usable after the logged text is gone.
  fw::System::SetDebugLogSink([&lines](std::string_view s) { lines.emplace_back(s); });
  fw::System::DebugLog("first");
  fw::System::DebugLog("second line");
  fw::System::SetDebugLogSink(nullptr);
  fw::System::DebugLog("not captured");
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second line"}));
}

// The layers above ask these of the framework instead of the system: each
// must answer what the system itself says, field for field.
TEST(SystemInformation, AccountProcessAndKernelAsTheSystemKeepsThem) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(fw::SystemInformation::AccountName(), account->pw_name);
  std::string gecos = account->pw_gecos ? account->pw_gecos : "";
  // Without a comma find returns npos, and substr then keeps the whole field.
  gecos = gecos.substr(0, gecos.find(','));
  while (!gecos.empty() && gecos.back() == ' ') gecos.pop_back();
  while (!gecos.empty() && gecos.front() == ' ') gecos.erase(0, 1);
  EXPECT_EQ(fw::SystemInformation::AccountFullName(), gecos);

  EXPECT_EQ(fw::SystemInformation::ProcessID(), static_cast<int64_t>(::getpid()));
  utsname u{};
  ASSERT_EQ(::uname(&u), 0);
  EXPECT_EQ(fw::SystemInformation::KernelRelease(), u.release);

  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  // The expected number is the CPUs this thread may run on, so pinning to two of eight CPUs gives
  // 2.
  EXPECT_EQ(fw::SystemInformation::ProcessorsAvailable(), CPU_COUNT(&set));
  fw::SystemInformation::ReturnFreeMemory();
}

}  // namespace
