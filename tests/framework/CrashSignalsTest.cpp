// Threads and their alternate signal stacks: a thread the program starts
// through the helper can still write a report when its own stack is gone.
// And a report that cannot be finished still lets the signal end the
// process.

#include "framework/system/CrashSignals.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/FileSizeLimit.h"
#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {
// Set in a child that stands for a thread stopped by the signal while it held
// the unwinder's lock: reading its call stack never ends.
std::atomic<bool> gCallStackNeverComes{false};
}  // namespace

// The report's call stack comes through here: this binary's own backtrace,
// the system's unless the child above asks for one that never returns.
extern "C" int backtrace(void** frames, int size) {
  using System = int (*)(void**, int);
  // Looked up at the first call, which Install makes, never in a handler.
  static const auto system = reinterpret_cast<System>(::dlsym(RTLD_NEXT, "backtrace"));
  while (gCallStackNeverComes.load()) ::pause();
  return system ? system(frames, size) : 0;
}

namespace {

// The calling thread's alternate signal stack, as the system sees it.
struct StackSeen {
  bool enabled = false;
  size_t size = 0;
  void* base = nullptr;
};

StackSeen LookAtTheSignalStack() {
  stack_t current{};
  StackSeen seen;
  if (::sigaltstack(nullptr, &current) != 0) return seen;
  seen.enabled = (current.ss_flags & SS_DISABLE) == 0;
  seen.size = current.ss_size;
  seen.base = current.ss_sp;
  return seen;
}

// Each thread started through the helper has a stack of its own, ready
// before its body runs; a thread started bare has none, which is why every
// start goes through the helper.
TEST(CrashSignals, AThreadStartedThroughTheHelperHasASignalStackOfItsOwn) {
  StackSeen first, second, bare;
  // Both run at once: each waits for the other before it ends.
  std::atomic<int> arrived{0};
  const auto meet = [&] {
    arrived.fetch_add(1);
    while (arrived.load() < 2) std::this_thread::yield();
  };
  std::thread a = fw::CrashSignals::StartThread([&] {
    first = LookAtTheSignalStack();
    meet();
  });
  std::thread b = fw::CrashSignals::StartThread([&] {
    second = LookAtTheSignalStack();
    meet();
  });
  a.join();
  b.join();
  std::thread([&] { bare = LookAtTheSignalStack(); }).join();
  for (const StackSeen& seen : {first, second}) {
    EXPECT_TRUE(seen.enabled);
    EXPECT_GE(seen.size, static_cast<size_t>(MINSIGSTKSZ));
  }
  EXPECT_NE(first.base, second.base) << "two threads that run at once share no stack";
#if !defined(__SANITIZE_ADDRESS__)
  // The address sanitizer gives every thread a signal stack of its own.
  EXPECT_FALSE(bare.enabled) << "the check would find a stack where none was given";
#endif
}

// A child that installs the handler with its report in folder, runs
// `before` and raises SIGSEGV; its process id (-1 when none was started).
pid_t CrashInChild(const std::string& folder, const char* name, const std::function<void()>& before) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!fw::CrashSignals::Install(folder, name, "Version: 9\n")) ::_exit(3);
    before();
    ::raise(SIGSEGV);
    ::_exit(4);
  }
  return child;
}

// A report whose call stack never comes does not keep the process alive:
// within seconds it says that the call stack could not be read, and the
// signal ends the process as it would have.
TEST(CrashSignals, AReportWhoseCallStackNeverComesStillLetsTheSignalEndTheProcess) {
  const veltanetest::TempFolder temp("crash-signals");
  const std::string folder = (temp / "reports").string();
  const pid_t child = CrashInChild(folder, "stuck.crash", [] { gCallStackNeverComes = true; });
  ASSERT_GE(child, 0);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && Clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the process still ran 30 s after its fatal signal";
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::ifstream in(folder + "/stuck.crash");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Version: 9\nSignal: SIGSEGV\n\nThe call stack could not be read.\n");
}

}  // namespace

namespace {

// A report is left whole, or not at all: one whose first lines could not be
// written (no room for the file) leaves no empty report behind, and the room
// kept at start-up takes the whole report when the disk filled meanwhile.
TEST(CrashSignals, AReportIsLeftWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::size_t limit;  // how large a file may grow once the process runs
    bool left;
  } cases[] = {
      {"no file may grow at all", 0, false},
      {"room for the report", std::size_t(1) << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const veltanetest::TempFolder temp("crash-signals");
    const std::string folder = (temp / "reports").string();
    // The limit holds in the child until the signal ends it.
    const pid_t child = CrashInChild(folder, "full.crash", [&] { (void)new veltanetest::FileSizeLimit(c.limit); });
    ASSERT_GE(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    if (!c.left) {
      EXPECT_TRUE(names.empty()) << names.front();
      continue;
    }
    ASSERT_EQ(names, std::vector<std::string>{"full.crash"});
    std::ifstream in(folder + "/full.crash");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("Version: 9\nSignal: SIGSEGV\n\n", 0), 0u) << text.str();
    EXPECT_GT(text.str().size(), std::string("Version: 9\nSignal: SIGSEGV\n\n").size());
  }
}

}  // namespace

namespace {

TEST(CrashSignals, PutDecimalWritesEveryNumberAndStopsAtTheEnd) {
  struct Case {
    int64_t value;
    std::size_t size;
    const char* expected;
  } cases[] = {
      {0, 8, "0"},
      {42, 8, "42"},
      {-7, 8, "-7"},
      {INT64_MAX, 32, "9223372036854775807"},
      {INT64_MIN, 32, "-9223372036854775808"},
      {123456, 4, "123"},  // cut, with room left for the closing NUL
      {5, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char out[32] = {};
    std::size_t at = 0;
    fw::CrashSignals::PutDecimal(out, c.size, at, c.value);
    EXPECT_EQ(std::string(out, at), c.expected);
  }
  // It goes on from where the line stands.
  char line[16] = "n=";
  std::size_t at = 2;
  fw::CrashSignals::PutDecimal(line, sizeof line, at, -30);
  EXPECT_EQ(std::string(line, at), "n=-30");
}

}  // namespace
