#include "framework/system/Thread.h"

#include "framework/system/Application.h"
#include "framework/system/Timer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using State = fw::Thread::ThreadStates;
using Mode = fw::Timer::RunModes;
using SteadyClock = std::chrono::steady_clock;

// Generous: the tests run beside others on a small, busy machine. Tests wait
// for what they expect and assert order, never exact timing.
constexpr int kPatience = 10000;
// Longer than any test waits: a thread asleep this long only wakes if
// something wakes it.
constexpr int64_t kForever = 3'600'000;

bool WaitFor(const std::function<bool()>& done, int ms = kPatience) {
  return fw::Application::RunUntil(done, ms);
}

void Idle(int ms) { fw::Application::RunUntil([] { return false; }, ms); }

int64_t MillisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// Marks its destruction, to show that a stopped thread's stack unwound.
struct Guard {
  bool* destroyed;
  fw::Thread** currentAtDestruction;
  ~Guard() {
    *destroyed = true;
    if (currentAtDestruction) *currentAtDestruction = fw::Thread::Current();
  }
};

class UnhandledLog {
 public:
  UnhandledLog() {
    fw::Application::Current()->UnhandledException = [this](const fw::RuntimeException& e) {
      seen.push_back(e.ClassName() + ":" + e.Message);
      currentInHandler = fw::Thread::Current();
      return true;
    };
  }
  ~UnhandledLog() { fw::Application::Current()->UnhandledException.Clear(); }
  UnhandledLog(const UnhandledLog&) = delete;
  UnhandledLog& operator=(const UnhandledLog&) = delete;
  std::vector<std::string> seen;
  fw::Thread* currentInHandler = reinterpret_cast<fw::Thread*>(1);
};

static_assert(static_cast<int>(State::Running) == 0);
static_assert(static_cast<int>(State::Waiting) == 1);
static_assert(static_cast<int>(State::Paused) == 2);
static_assert(static_cast<int>(State::Sleeping) == 3);
static_assert(static_cast<int>(State::NotRunning) == 4);

TEST(Thread, NewThreadIsNotRunningAtPriorityFive) {
  fw::Thread thread;
  EXPECT_EQ(thread.ThreadState(), State::NotRunning);
  EXPECT_EQ(thread.Priority(), 5);
  EXPECT_EQ(fw::Thread::Current(), nullptr);
  // Nothing to stop, pause or resume yet.
  thread.Stop();
  thread.Pause();
  thread.Resume();
  EXPECT_EQ(thread.ThreadState(), State::NotRunning);
}

TEST(Thread, BodyRunsOnItsOwnTurnAsTheCurrentThreadAndMayRunAgain) {
  fw::Thread thread;
  std::vector<fw::Thread*> currents;
  thread.Run = [&] { currents.push_back(fw::Thread::Current()); };
  thread.Start();
  // Start only makes it runnable; the body waits for the loop.
  EXPECT_TRUE(currents.empty());
  EXPECT_EQ(thread.ThreadState(), State::Running);
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
  EXPECT_EQ(currents, std::vector<fw::Thread*>{&thread});
  EXPECT_EQ(fw::Thread::Current(), nullptr);

  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
  EXPECT_EQ(currents.size(), 2u);
}

TEST(Thread, SleepingThreadLetsTimersFireAndResumesAfterItsSleep) {
  std::vector<std::string> log;
  int64_t slept = -1;
  int ticks = 0;
  fw::Timer ticker;
  ticker.Action = [&] {
    if (++ticks <= 3) log.push_back("tick");
  };
  ticker.SetPeriod(10);
  fw::Thread thread;
  thread.Run = [&] {
    log.push_back("sleep");
    // The timer starts here, so that none of its firings can come before
    // the body's first turn; however slowly a busy machine then fires it,
    // the body sleeps on until it has fired three times.
    ticker.SetRunMode(Mode::Multiple);
    auto start = SteadyClock::now();
    do {
      fw::Thread::Sleep(300);
    } while (ticks < 3);
    slept = MillisecondsSince(start);
    log.push_back("woke");
  };

  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
  ticker.SetRunMode(Mode::Off);
  EXPECT_EQ(log, (std::vector<std::string>{"sleep", "tick", "tick", "tick", "woke"}));
  EXPECT_GE(slept, 300);
}

TEST(Thread, LoopDoesNotSpinWhileEveryThreadSleeps) {
  fw::Thread thread;
  thread.Run = [] { fw::Thread::Sleep(500); };
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::Sleeping; }));
  const std::clock_t cpuStart = std::clock();
  const auto wallStart = SteadyClock::now();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const auto wallMs = static_cast<double>(MillisecondsSince(wallStart));
  EXPECT_LT(cpuMs, wallMs * 0.5) << "cpu " << cpuMs << " ms over " << wallMs << " ms";
}

TEST(Thread, PauseHoldsTheThreadUntilResumeAlsoWhenItSleeps) {
  fw::Thread thread;
  int step = 0;
  thread.Run = [&] {
    step = 1;
    thread.Pause();
    step = 2;
    fw::Thread::Sleep(kForever);
    step = 3;
  };
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::Paused; }));
  Idle(100);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(thread.ThreadState(), State::Paused);

  thread.Resume();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::Sleeping; }));
  EXPECT_EQ(step, 2);

  // Paused from outside while it sleeps; Resume then wakes it early.
  thread.Pause();
  EXPECT_EQ(thread.ThreadState(), State::Paused);
  Idle(50);
  EXPECT_EQ(step, 2);
  thread.Resume();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
  EXPECT_EQ(step, 3);
}

TEST(Thread, ResumeWakesASleepingThreadEarly) {
  fw::Thread thread;
  bool woke = false;
  thread.Run = [&] {
    fw::Thread::Sleep(kForever);
    woke = true;
  };
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::Sleeping; }));
  thread.Resume();
  EXPECT_TRUE(WaitFor([&] { return woke; }));
}

TEST(Thread, SleepsBeyondTheClocksRangeStillSleep) {
  // A wake time past the clock's 64-bit range must not wrap into the past.
  for (int64_t ms : {int64_t{9'223'372'036'854'775'807}, int64_t{9'223'372'036'854'775}}) {
    SCOPED_TRACE(ms);
    fw::Thread thread;
    bool woke = false;
    thread.Run = [&] {
      fw::Thread::Sleep(ms);
      woke = true;
    };
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::Sleeping; }));
    Idle(100);
    EXPECT_FALSE(woke);
    EXPECT_EQ(thread.ThreadState(), State::Sleeping);
    thread.Resume();
    EXPECT_TRUE(WaitFor([&] { return woke; }));
  }
}

TEST(Thread, StopUnwindsTheStackOfASuspendedThreadAtOnce) {
  struct Case {
    const char* name;
    // Brings the started thread into the state in which it is stopped.
    std::function<void(fw::Thread&)> prepare;
    bool bodyBegan;
  };
  const Case cases[] = {
      {"sleeping",
       [](fw::Thread& t) {
         ASSERT_TRUE(WaitFor([&] { return t.ThreadState() == State::Sleeping; }));
       },
       true},
      {"paused",
       [](fw::Thread& t) {
         ASSERT_TRUE(WaitFor([&] { return t.ThreadState() == State::Sleeping; }));
         t.Pause();
       },
       true},
      {"resumed but not yet run again",
       [](fw::Thread& t) {
         ASSERT_TRUE(WaitFor([&] { return t.ThreadState() == State::Sleeping; }));
         t.Pause();
         t.Resume();
       },
       true},
      {"started but never given a turn", [](fw::Thread&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::Thread thread;
    bool began = false;
    bool destroyed = false;
    bool after = false;
    fw::Thread* currentInDestructor = nullptr;
    thread.Run = [&] {
      began = true;
      Guard guard{&destroyed, &currentInDestructor};
      fw::Thread::Sleep(kForever);
      after = true;
    };
    thread.Start();
    c.prepare(thread);
    thread.Stop();
    EXPECT_EQ(thread.ThreadState(), State::NotRunning);
    EXPECT_EQ(began, c.bodyBegan);
    EXPECT_EQ(destroyed, c.bodyBegan);
    if (c.bodyBegan) {
      EXPECT_EQ(currentInDestructor, &thread);
    }
    EXPECT_FALSE(after);
    EXPECT_EQ(fw::Thread::Current(), nullptr);
  }
}

TEST(Thread, StopByTheThreadItselfEndsItAtOnce) {
  fw::Thread thread;
  bool destroyed = false;
  bool after = false;
  thread.Run = [&] {
    Guard guard{&destroyed, nullptr};
    thread.Stop();
    after = true;
  };
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(after);
  // A stopped thread can be started again.
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
}

// A thread stopped or destroyed before its first turn never runs its body,
// and a stopped one starts again as new.
TEST(Thread, StoppedOrDestroyedBeforeItsFirstTurnItNeverRuns) {
  int runs = 0;
  fw::Thread stopped;
  stopped.Run = [&] { ++runs; };
  stopped.Start();
  stopped.Stop();
  EXPECT_EQ(stopped.ThreadState(), State::NotRunning);
  {
    fw::Thread dropped;
    dropped.Run = [&] { ++runs; };
    dropped.Start();
  }
  Idle(50);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(fw::Thread::Current(), nullptr);

  stopped.Start();
  ASSERT_TRUE(WaitFor([&] { return stopped.ThreadState() == State::NotRunning; }));
  EXPECT_EQ(runs, 1);
}

TEST(Thread, DestroyingASleepingThreadUnwindsIt) {
  auto thread = std::make_unique<fw::Thread>();
  bool destroyed = false;
  bool after = false;
  thread->Run = [&] {
    Guard guard{&destroyed, nullptr};
    fw::Thread::Sleep(kForever);
    after = true;
  };
  thread->Start();
  ASSERT_TRUE(WaitFor([&] { return thread->ThreadState() == State::Sleeping; }));
  thread.reset();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(after);
}

TEST(Thread, ThreadReleasedByItsOwnBodyEndsSafely) {
  // A body may drop the last reference to its own thread (a fade-out that
  // lets itself go); it may finish what it does, and ends when it next gives
  // way.
  auto thread = std::make_unique<fw::Thread>();
  bool destroyed = false;
  bool releasedAndGoingOn = false;
  bool afterGivingWay = false;
  fw::Thread* currentAfterRelease = reinterpret_cast<fw::Thread*>(1);
  thread->Run = [&] {
    Guard guard{&destroyed, nullptr};
    thread.reset();
    currentAfterRelease = fw::Thread::Current();
    releasedAndGoingOn = true;
    fw::Thread::Sleep(1);
    afterGivingWay = true;
  };
  thread->Start();
  ASSERT_TRUE(WaitFor([&] { return destroyed; }));
  EXPECT_TRUE(releasedAndGoingOn);
  EXPECT_FALSE(afterGivingWay);
  EXPECT_EQ(currentAfterRelease, nullptr);

  // A released thread that simply returns ends as well.
  auto second = std::make_unique<fw::Thread>();
  bool returned = false;
  second->Run = [&] {
    second.reset();
    returned = true;
  };
  second->Start();
  ASSERT_TRUE(WaitFor([&] { return returned; }));
  Idle(20);
}

// A worker whose body uses its own members, as the maker's worker base does.
class CountingWorker final : public fw::Thread {
 public:
  CountingWorker(std::vector<std::string>& log, bool& unwound, const std::function<void()>& onTurn)
      : log_(log), unwound_(unwound), onTurn_(onTurn) {
    Run = [this] {
      // Only what outlives the worker is used once its turn's call may have
      // released it.
      Guard guard{&unwound_, nullptr};
      const std::function<void()>* onTurn = &onTurn_;
      for (;;) {
        ++turns_;
        (*onTurn)();
        fw::Thread::Sleep(kForever);
      }
    };
  }
  ~CountingWorker() override {
    StopInDestructor();
    log_.push_back(unwound_ ? "unwound while members lived" : "not unwound yet");
  }

 private:
  std::vector<std::string>& log_;
  bool& unwound_;
  const std::function<void()>& onTurn_;
  int turns_ = 0;
};

TEST(Thread, SubclassUnwindsItsBodyInItsOwnDestructor) {
  std::vector<std::string> log;
  bool unwound = false;
  std::function<void()> nothing = [] {};
  auto worker = std::make_unique<CountingWorker>(log, unwound, nothing);
  worker->Start();
  ASSERT_TRUE(WaitFor([&] { return worker->ThreadState() == State::Sleeping; }));
  worker.reset();
  EXPECT_EQ(log, std::vector<std::string>{"unwound while members lived"});

  // Destroyed by its own body: nothing can unwind there, and nothing may
  // end the program; the body ends when it next gives way.
  log.clear();
  unwound = false;
  std::unique_ptr<CountingWorker> selfReleasing;
  std::function<void()> release = [&] { selfReleasing.reset(); };
  selfReleasing = std::make_unique<CountingWorker>(log, unwound, release);
  selfReleasing->Start();
  ASSERT_TRUE(WaitFor([&] { return unwound; }));
  EXPECT_EQ(selfReleasing, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"not unwound yet"});
}

TEST(Thread, HigherPriorityGoesFirstAndGetsMoreTurns) {
  std::string order;
  bool stop = false;
  auto loop = [&](char mark) {
    return [&order, &stop, mark] {
      while (!stop) {
        order += mark;
        fw::Thread::YieldToNext();
      }
    };
  };
  fw::Thread low;
  low.SetPriority(1);
  low.Run = loop('L');
  fw::Thread high;
  EXPECT_EQ(high.Priority(), 5);
  high.Run = loop('H');
  low.Start();
  high.Start();
  ASSERT_TRUE(WaitFor([&] { return std::count(order.begin(), order.end(), 'H') >= 60; }));
  stop = true;
  ASSERT_TRUE(WaitFor([&] {
    return low.ThreadState() == State::NotRunning && high.ThreadState() == State::NotRunning;
  }));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), 'H') << order;
  const auto highTurns = std::count(order.begin(), order.end(), 'H');
  const auto lowTurns = std::count(order.begin(), order.end(), 'L');
  // Five turns to one, give or take the edges of the run.
  EXPECT_GE(lowTurns, highTurns / 5 - 2) << order;
  EXPECT_LE(lowTurns, highTurns / 5 + 2) << order;
}

TEST(Thread, EscapingErrorGoesToUnhandledExceptionAndEndsOnlyThatThread) {
  UnhandledLog log;
  fw::Thread failing;
  bool after = false;
  failing.Run = [&] {
    fw::Thread::YieldToNext();
    throw fw::InvalidArgumentException("bad size");
    after = true;
  };
  fw::Thread steady;
  int steadyTurns = 0;
  steady.Run = [&] {
    while (steadyTurns < 20) {
      ++steadyTurns;
      fw::Thread::Sleep(1);
    }
  };
  failing.Start();
  steady.Start();
  ASSERT_TRUE(WaitFor([&] {
    return failing.ThreadState() == State::NotRunning && steady.ThreadState() == State::NotRunning;
  }));
  EXPECT_EQ(log.seen, std::vector<std::string>{"InvalidArgumentException:bad size"});
  // Reported from the main context, after the thread's stack was gone.
  EXPECT_EQ(log.currentInHandler, nullptr);
  EXPECT_FALSE(after);
  EXPECT_EQ(steadyTurns, 20);
  EXPECT_FALSE(fw::Application::Current()->Quitting());
}

TEST(Thread, EachThreadKeepsTheErrorItIsHandling) {
  // Two bodies give way inside their catch handlers, interleaved; each must
  // still see its own error when it carries on, and end its handler cleanly.
  std::vector<std::string> seen;
  auto body = [&seen](const std::string& name) {
    return [&seen, name] {
      try {
        throw fw::IOException(name);
      } catch (const fw::IOException&) {
        fw::Thread::Sleep(20);
        try {
          std::rethrow_exception(std::current_exception());
        } catch (const fw::IOException& again) {
          seen.push_back(name + " sees " + again.Message);
        }
      }
    };
  };
  fw::Thread first;
  first.Run = body("first");
  fw::Thread second;
  second.Run = body("second");
  first.Start();
  second.Start();
  ASSERT_TRUE(WaitFor([&] {
    return first.ThreadState() == State::NotRunning && second.ThreadState() == State::NotRunning;
  }));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"first sees first", "second sees second"}));
  EXPECT_EQ(std::uncaught_exceptions(), 0);
  EXPECT_EQ(std::current_exception(), nullptr);
}

TEST(Thread, FrameworkWaitOnAThreadGivesWayToTheLoop) {
  fw::Thread thread;
  bool posted = false;
  fw::Thread* currentInPosted = reinterpret_cast<fw::Thread*>(1);
  bool done = false;
  thread.Run = [&] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          posted = true;
          currentInPosted = fw::Thread::Current();
        },
        Qt::QueuedConnection);
    while (!posted) fw::Application::DoEvents(10);
    done = true;
  };
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return done; }));
  // Event handlers never run on a thread's stack.
  EXPECT_EQ(currentInPosted, nullptr);
}

TEST(Thread, SleepOnTheMainContextRunsThreadsButNotTheLoop) {
  fw::Thread thread;
  int turns = 0;
  bool stop = false;
  thread.Run = [&] {
    while (!stop) {
      ++turns;
      fw::Thread::Sleep(5);
    }
  };
  fw::Timer ticker;
  int ticks = 0;
  ticker.Action = [&ticks] { ++ticks; };
  ticker.SetPeriod(5);
  ticker.SetRunMode(Mode::Multiple);
  thread.Start();
  ASSERT_TRUE(WaitFor([&] { return turns >= 1 && ticks >= 1; }));

  const int turnsBefore = turns;
  const int ticksBefore = ticks;
  const auto start = SteadyClock::now();
  const std::clock_t cpuStart = std::clock();
  fw::Thread::Sleep(200);
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const int64_t sleptMs = MillisecondsSince(start);
  EXPECT_GE(sleptMs, 200);
  EXPECT_GT(turns, turnsBefore);
  EXPECT_EQ(ticks, ticksBefore);
  EXPECT_LT(cpuMs, static_cast<double>(sleptMs) * 0.5);

  stop = true;
  ticker.SetRunMode(Mode::Off);
  ASSERT_TRUE(WaitFor([&] { return thread.ThreadState() == State::NotRunning; }));
}

TEST(Thread, YieldOnTheMainContextGivesEachReadyThreadOneTurn) {
  std::string order;
  bool stop = false;
  auto loop = [&](char mark) {
    return [&order, &stop, mark] {
      while (!stop) {
        order += mark;
        fw::Thread::YieldToNext();
      }
    };
  };
  fw::Thread a;
  a.Run = loop('a');
  fw::Thread b;
  b.SetPriority(7);
  b.Run = loop('b');
  fw::Thread paused;
  paused.Run = [&] { paused.Pause(); };
  paused.Start();
  fw::Thread::YieldToNext();
  ASSERT_EQ(paused.ThreadState(), State::Paused);

  a.Start();
  b.Start();
  fw::Thread::YieldToNext();
  EXPECT_EQ(order, "ba");
  fw::Thread::YieldToNext();
  EXPECT_EQ(order, "baba");
  EXPECT_EQ(paused.ThreadState(), State::Paused);

  stop = true;
  paused.Resume();
  ASSERT_TRUE(WaitFor([&] {
    return a.ThreadState() == State::NotRunning && b.ThreadState() == State::NotRunning &&
           paused.ThreadState() == State::NotRunning;
  }));
}

// The hand-shake of the maker's worker threads: the worker records why it
// pauses and pauses itself; a poll timer on the main thread serves the pause,
// marks it served and resumes the worker, and notices when the worker ended.
TEST(Thread, WorkerPausesForThePollTimerToServeIt) {
  fw::Thread worker;
  int64_t pauseReason = 0;
  bool pauseReasonFinished = false;
  std::vector<std::string> log;
  worker.Run = [&] {
    for (int i = 1; i <= 3; ++i) {
      log.push_back("work " + std::to_string(i));
      pauseReason = -1;
      pauseReasonFinished = false;
      worker.Pause();
    }
  };

  fw::Timer poll;
  bool finished = false;
  poll.Action = [&] {
    switch (worker.ThreadState()) {
      case State::Paused:
        if (!pauseReasonFinished) {
          log.push_back("redraw " + std::to_string(pauseReason));
          pauseReasonFinished = true;
          worker.Resume();
        }
        break;
      case State::NotRunning:
        poll.SetRunMode(Mode::Off);
        finished = true;
        break;
      default:
        break;
    }
  };
  poll.SetPeriod(25);
  worker.Start();
  poll.SetRunMode(Mode::Multiple);
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  EXPECT_EQ(log, (std::vector<std::string>{"work 1", "redraw -1", "work 2", "redraw -1", "work 3",
                                           "redraw -1"}));
}

}  // namespace
