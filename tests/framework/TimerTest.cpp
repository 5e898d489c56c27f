#include "framework/system/Timer.h"

#include "framework/system/Application.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using Mode = fw::Timer::RunModes;

// Generous: the tests run beside others on a small, busy machine. Tests wait
// for what they expect and assert order, never exact timing.
constexpr int kPatience = 10000;

bool WaitFor(const std::function<bool()>& done, int ms = kPatience) {
  return fw::Application::RunUntil(done, ms);
}

// Lets the loop run for a while when a test must show that nothing happens.
void Idle(int ms) { fw::Application::RunUntil([] { return false; }, ms); }

class UnhandledLog {
 public:
  UnhandledLog() {
    fw::Application::Current()->UnhandledException = [this](const fw::RuntimeException& e) {
      seen.push_back(e.ClassName() + ":" + e.Message);
      return true;
    };
  }
  ~UnhandledLog() { fw::Application::Current()->UnhandledException.Clear(); }
  UnhandledLog(const UnhandledLog&) = delete;
  UnhandledLog& operator=(const UnhandledLog&) = delete;
  std::vector<std::string> seen;
};

static_assert(static_cast<int>(Mode::Off) == 0);
static_assert(static_cast<int>(Mode::Single) == 1);
static_assert(static_cast<int>(Mode::Multiple) == 2);

TEST(Timer, NewTimerIsOffAndDoesNotFire) {
  fw::Timer timer;
  EXPECT_EQ(timer.RunMode(), Mode::Off);
  EXPECT_EQ(timer.Period(), 1000);
  int fired = 0;
  timer.Action = [&fired] { ++fired; };
  timer.SetPeriod(0);
  Idle(100);
  EXPECT_EQ(fired, 0);
}

TEST(Timer, SingleFiresOnceAndSwitchesItselfOffBeforeItsAction) {
  fw::Timer timer;
  std::vector<Mode> modeSeenInAction;
  timer.Action = [&] { modeSeenInAction.push_back(timer.RunMode()); };
  timer.SetPeriod(5);
  timer.SetRunMode(Mode::Single);
  ASSERT_TRUE(WaitFor([&] { return !modeSeenInAction.empty(); }));
  Idle(100);
  EXPECT_EQ(modeSeenInAction, std::vector<Mode>{Mode::Off});
  EXPECT_EQ(timer.RunMode(), Mode::Off);
}

TEST(Timer, MultipleFiresUntilItsActionSwitchesItOff) {
  fw::Timer timer;
  int fired = 0;
  timer.Action = [&] {
    if (++fired == 3) timer.SetRunMode(Mode::Off);
  };
  timer.SetPeriod(2);
  timer.SetRunMode(Mode::Multiple);
  ASSERT_TRUE(WaitFor([&] { return fired == 3; }));
  Idle(100);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(timer.RunMode(), Mode::Off);
}

TEST(Timer, ActionMayStartItsSingleTimerAgainWithAnotherPeriod) {
  fw::Timer timer;
  std::vector<int64_t> periods;
  timer.Action = [&] {
    periods.push_back(timer.Period());
    if (periods.size() < 3) {
      timer.SetPeriod(timer.Period() + 1);
      timer.SetRunMode(Mode::Single);
    }
  };
  timer.SetPeriod(1);
  timer.SetRunMode(Mode::Single);
  ASSERT_TRUE(WaitFor([&] { return periods.size() == 3; }));
  Idle(100);
  EXPECT_EQ(periods, (std::vector<int64_t>{1, 2, 3}));
}

TEST(Timer, NewPeriodRestartsTheCountdownOfARunningTimer) {
  // Started with a period far beyond the test's patience: only a restart
  // with the short period lets it fire in time.
  fw::Timer timer;
  int fired = 0;
  timer.Action = [&fired] { ++fired; };
  timer.SetRunMode(Mode::Multiple);
  timer.SetPeriod(3'600'000);
  timer.SetPeriod(5);
  EXPECT_TRUE(WaitFor([&] { return fired >= 2; }));
}

TEST(Timer, PeriodIsNeverNegative) {
  fw::Timer timer;
  timer.SetPeriod(-20);
  EXPECT_EQ(timer.Period(), 0);
}

TEST(Timer, ExceptionInActionReachesUnhandledExceptionAndTheLoopGoesOn) {
  UnhandledLog log;
  fw::Timer failing;
  int failures = 0;
  failing.Action = [&failures] {
    ++failures;
    throw fw::OutOfBoundsException("index 3");
  };
  failing.SetPeriod(1);
  failing.SetRunMode(Mode::Multiple);

  fw::Timer later;
  bool laterFired = false;
  later.Action = [&] { laterFired = true; };
  later.SetPeriod(50);
  later.SetRunMode(Mode::Single);

  ASSERT_TRUE(WaitFor([&] { return laterFired && failures >= 2; }));
  failing.SetRunMode(Mode::Off);
  ASSERT_FALSE(log.seen.empty());
  EXPECT_EQ(log.seen.front(), "OutOfBoundsException:index 3");
  EXPECT_EQ(static_cast<int>(log.seen.size()), failures);
  // The failing timer keeps its mode: an error does not stop it.
  EXPECT_FALSE(fw::Application::Current()->Quitting());
}

TEST(Timer, PeriodZeroLeavesRoomForOtherTimersAndPostedEvents) {
  fw::Timer busy;
  int busyFirings = 0;
  busy.Action = [&busyFirings] { ++busyFirings; };
  busy.SetPeriod(0);
  busy.SetRunMode(Mode::Multiple);

  fw::Timer single;
  bool singleFired = false;
  single.Action = [&] { singleFired = true; };
  single.SetPeriod(30);
  single.SetRunMode(Mode::Single);

  // A chain of posted events, each posting the next, stands for input and
  // paint requests arriving while the busy timer runs.
  int chain = 0;
  std::function<void()> post = [&] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          if (++chain < 50) post();
        },
        Qt::QueuedConnection);
  };
  post();

  EXPECT_TRUE(WaitFor([&] { return singleFired && chain == 50; }));
  EXPECT_GT(busyFirings, 0);
  EXPECT_EQ(busy.RunMode(), Mode::Multiple);
}

TEST(Timer, TimerDestroyedInItsOwnActionFiresNoMore) {
  auto doomed = std::make_unique<fw::Timer>();
  int fired = 0;
  doomed->Action = [&] {
    ++fired;
    doomed.reset();
  };
  doomed->SetPeriod(0);
  doomed->SetRunMode(Mode::Multiple);

  fw::Timer later;
  bool laterFired = false;
  later.Action = [&] { laterFired = true; };
  later.SetPeriod(60);
  later.SetRunMode(Mode::Single);

  ASSERT_TRUE(WaitFor([&] { return laterFired; }));
  Idle(50);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(doomed, nullptr);
}

TEST(Timer, DestroyingARunningTimerStopsIt) {
  int fired = 0;
  {
    fw::Timer timer;
    timer.Action = [&fired] { ++fired; };
    timer.SetPeriod(0);
    timer.SetRunMode(Mode::Multiple);
  }
  Idle(100);
  EXPECT_EQ(fired, 0);
}

// The same in the application's own loop, where the game's frame clock
// runs. Run ends the process's one loop for good, so it runs in a child.
TEST(TimerDeathTest, PeriodZeroLeavesRoomInTheApplicationsLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    fw::Application& app = *fw::Application::Current();
    fw::Timer busy;
    int busyFirings = 0;
    busy.Action = [&busyFirings] { ++busyFirings; };
    busy.SetPeriod(0);
    int chain = 0;
    std::function<void()> post = [&] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [&] {
            if (++chain < 50) post();
          },
          Qt::QueuedConnection);
    };
    // Checked again and again until the chain is through; only a loop that
    // never lets it through runs into the generous deadline.
    fw::Timer check;
    check.Action = [&] {
      if (chain == 50 && busyFirings > 0) app.Quit(5);
    };
    check.SetPeriod(30);
    fw::Timer deadline;
    deadline.Action = [&] { app.Quit(6); };
    deadline.SetPeriod(kPatience);
    app.Open = [&] {
      busy.SetRunMode(Mode::Multiple);
      check.SetRunMode(Mode::Multiple);
      deadline.SetRunMode(Mode::Single);
      post();
    };
    return app.Run();
  };
  EXPECT_EXIT(std::_Exit(run()), ::testing::ExitedWithCode(5), "");
}

}  // namespace
