#include "tests/sprites/SpritesTestPeers.h"
#include "sprites/private_sprite_timer.h"

#include "sprites/RBGLSpriteView.h"

#include "framework/system/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/resource.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace RBGLSprites;
using Mode = fw::Timer::RunModes;
using ClockPeer = private_sprite_timerTestPeer;
using ViewPeer = RBGLSpriteViewTestPeer;
constexpr double kTick = private_sprite_timer::kTick;

// The clock is the test's: it moves only when the test moves it, or when a
// frame clock waits out a period (the wait moves it by what was asked).
class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::System::SetClock([this] { return now; });
    ClockPeer::private_set_wait([this](double us) {
      waits.push_back(us);
      // Whole microseconds, like a real sleep: a wait always moves the clock.
      now += std::ceil(us);
    });
    fw::Application::Current()->UnhandledException = [this](const fw::RuntimeException& e) {
      log.push_back("unhandled " + e.Message);
      return true;
    };
  }
  void TearDown() override {
    fw::Application::Current()->UnhandledException.Clear();
    ClockPeer::private_set_stepped_by_hand(false);
    ClockPeer::private_set_wait(nullptr);
    fw::System::SetClock(nullptr);
  }

  fw::Ref<RBGLSpriteView> MakeView(const std::string& name, double frameSpeed) {
    auto v = fw::New<RBGLSpriteView>(800, 600);
    v->FrameSpeed = frameSpeed;
    v->NextFrame = [this, name](double dt) {
      log.push_back(name);
      steps.push_back(dt);
    };
    return v;
  }
  // Fires the shared timer as the event loop would.
  void Fire() {
    fw::Ref<private_sprite_timer> holder = ClockPeer::private_running_timer();
    ASSERT_TRUE(holder);
    holder->Event_Action();
  }

  double now = 10'000'000.0;
  std::vector<double> waits;
  std::vector<double> steps;
  std::vector<std::string> log;
};

TEST_F(FrameClockTest, PeriodZeroStepsAtEveryFiringWithoutWaiting) {
  auto v = MakeView("V", 0);
  v->Run();
  ASSERT_TRUE(v->Running());
  EXPECT_EQ(ClockPeer::private_running_timer(), ViewPeer::private_timer(*v));
  EXPECT_EQ(ViewPeer::private_timer(*v)->RunMode(), Mode::Multiple);
  EXPECT_EQ(ClockPeer::private_period(*ViewPeer::private_timer(*v)), 0.0);
  Fire();
  now += 5'000;
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"V", "V"}));
  EXPECT_TRUE(waits.empty());
  EXPECT_DOUBLE_EQ(steps[1], 0.005);
}

TEST_F(FrameClockTest, DefaultPeriodWaitsOutTheRestOfItsFrame) {
  auto v = MakeView("V", 2.0);
  v->Run();
  EXPECT_DOUBLE_EQ(ClockPeer::private_period(*ViewPeer::private_timer(*v)), 2 * kTick);
  now += 10'000;
  Fire();
  EXPECT_TRUE(log.empty());
  now += 7'000;
  Fire();
  ASSERT_EQ(log.size(), 1u);
  double waited = 0;
  for (double w : waits) waited += w;
  EXPECT_NEAR(waited, 2 * kTick - 17'000, 1.0);
  EXPECT_NEAR(steps[0], 2 * kTick / 1e6, 1e-5);
}

TEST_F(FrameClockTest, SteppedByHandOnlyTheHandStepsAndNothingWaits) {
  ClockPeer::private_set_stepped_by_hand(true);
  auto every = MakeView("every", 0);
  auto slow = MakeView("slow", 2.0);
  every->Run();
  slow->Run();
  fw::Ref<private_sprite_timer> holder = ClockPeer::private_running_timer();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->RunMode(), Mode::Off);
  // A firing of the platform timer (one already queued) steps nothing.
  now += kTick;
  Fire();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(holder->RunMode(), Mode::Off);
  // Each hand step is one firing; the slow view steps once its period has
  // passed, and is never waited for.
  ClockPeer::private_step_by_hand();
  now += 2 * kTick;
  ClockPeer::private_step_by_hand();
  EXPECT_EQ(log, (std::vector<std::string>{"every", "slow", "every"}));
  EXPECT_TRUE(waits.empty());
  EXPECT_NEAR(steps[2], 2 * kTick / 1e6, 1e-9);
  // A view run during the hand steps does not start the platform timer.
  every->Stop();
  every->Run();
  EXPECT_EQ(holder->RunMode(), Mode::Off);
  // Back to the platform timer while views run.
  slow->Stop();
  ClockPeer::private_set_stepped_by_hand(false);
  EXPECT_EQ(holder->RunMode(), Mode::Multiple);
  log.clear();
  now += kTick;
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"every"}));
}

TEST_F(FrameClockTest, RunOnARunningClockChangesNothing) {
  auto v = MakeView("V", 2.0);
  v->Run();
  const double stamp = ClockPeer::private_last_update(*ViewPeer::private_timer(*v));
  v->FrameSpeed = 4.0;
  now += 1'000;
  v->Run();
  EXPECT_DOUBLE_EQ(ClockPeer::private_period(*ViewPeer::private_timer(*v)), 2 * kTick);
  EXPECT_EQ(ClockPeer::private_last_update(*ViewPeer::private_timer(*v)), stamp);
  v->Stop();
  v->Run();
  EXPECT_DOUBLE_EQ(ClockPeer::private_period(*ViewPeer::private_timer(*v)), 4 * kTick);
  EXPECT_EQ(ClockPeer::private_last_update(*ViewPeer::private_timer(*v)), now);
}

TEST_F(FrameClockTest, AFiringWithNothingRunningSwitchesTheTimerOff) {
  auto v = MakeView("V", 0);
  v->Run();
  fw::Ref<private_sprite_timer> holder = ViewPeer::private_timer(*v);
  v->Stop();
  Fire();
  EXPECT_EQ(holder->RunMode(), Mode::Off);
  EXPECT_TRUE(log.empty());
  v->Run();
  EXPECT_EQ(holder->RunMode(), Mode::Multiple);
  Fire();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(FrameClockTest, ARegisteredStoppedClockMakesEveryFiringDue) {
  auto stopped = MakeView("S", 0);
  stopped->Run();
  stopped->Stop();
  auto v = MakeView("V", 2.0);
  v->Run();
  now += 1'000;
  Fire();
  // Stepped at once, after waiting out nearly its whole period.
  EXPECT_EQ(log, (std::vector<std::string>{"V"}));
  ASSERT_FALSE(waits.empty());
  EXPECT_NEAR(waits.front(), 2 * kTick - 1'000, 1.0);
}

TEST_F(FrameClockTest, TwoPeriodsAreSteppedInOneFiringLongestWaitFirst) {
  auto fast = MakeView("fast", 2.0);
  auto slow = MakeView("slow", 4.0);
  fast->Run();
  slow->Run();
  now += 20'000;
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"slow", "fast"}));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_NEAR(steps[0], 4 * kTick / 1e6, 1e-5);
  // The list is kept in order of remaining time.
  std::vector<fw::Ref<private_sprite_timer>> order = ClockPeer::private_timers();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], ViewPeer::private_timer(*fast));
}

TEST_F(FrameClockTest, RunningRolePassesOnWhenItsHolderDies) {
  auto a = MakeView("A", 0);
  auto b = MakeView("B", 0);
  a->Run();
  b->Run();
  fw::Ref<private_sprite_timer> bTimer = ViewPeer::private_timer(*b);
  EXPECT_EQ(ClockPeer::private_running_timer(), ViewPeer::private_timer(*a));
  EXPECT_EQ(bTimer->RunMode(), Mode::Off);
  a = nullptr;
  EXPECT_EQ(ClockPeer::private_running_timer(), bTimer);
  EXPECT_EQ(bTimer->RunMode(), Mode::Multiple);
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"B"}));

  bTimer = nullptr;
  b = nullptr;
  EXPECT_TRUE(ClockPeer::private_running_timer().IsNil());
  auto c = MakeView("C", 0);
  c->Run();
  EXPECT_EQ(ClockPeer::private_running_timer(), ViewPeer::private_timer(*c));
}

TEST_F(FrameClockTest, AFailingViewIsReportedAndTheOthersStillStep) {
  auto bad = MakeView("bad", 0);
  auto good = MakeView("good", 0);
  bad->NextFrame = [](double) { throw fw::RuntimeException("broken screen"); };
  bad->Run();
  good->Run();
  Fire();
  Fire();
  int goodSteps = 0;
  int reports = 0;
  for (const std::string& line : log) {
    goodSteps += line == "good";
    reports += line == "unhandled broken screen";
  }
  EXPECT_EQ(goodSteps, 2);
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(bad->Running());
}

TEST_F(FrameClockTest, AViewClosedInItsOwnStepIsFreedAfterTheFiring) {
  auto v = MakeView("V", 0);
  std::weak_ptr<RBGL::RBGLView> watch = v.Shared();
  v->NextFrame = [&](double) {
    v = nullptr;
    log.push_back(watch.expired() ? "freed in step" : "alive in step");
  };
  v->Run();
  Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"alive in step"}));
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(ClockPeer::private_running_timer().IsNil());
}

TEST_F(FrameClockTest, ThePlatformTimerIsPacedNotSpun) {
  auto v = MakeView("V", 0);
  v->Run();
  fw::Ref<private_sprite_timer> holder = ViewPeer::private_timer(*v);
  Fire();
  // About one display frame until the next firing, never a busy 0.
  EXPECT_GE(holder->Period(), 15);
  EXPECT_LE(holder->Period(), 17);
  // Frames stay on an absolute schedule: over many firings 60 a second.
  const double start = now;
  for (int i = 0; i < 60; ++i) {
    now += static_cast<double>(holder->Period()) * 1000.0 + 300.0;
    Fire();
  }
  EXPECT_NEAR((now - start) / 1e6, 1.0, 0.03);

  auto slow = MakeView("slow", 6.0);
  v->Stop();
  slow->Run();
  Fire();
  EXPECT_GE(holder->Period(), 95);
  EXPECT_LE(holder->Period(), 100);
}

}  // namespace

namespace {

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The real clock and the real event loop: views step at the display's pace
// and the loop sleeps between frames.
TEST(FrameClockLoop, StepsAboutSixtyTimesASecondWithoutSpinning) {
  auto view = fw::New<RBGLSpriteView>(800, 600);
  view->FrameSpeed = 0;
  int steps = 0;
  view->NextFrame = [&](double) { ++steps; };
  view->Run();
  // Waits for a number of steps, however long a busy machine takes; what
  // is checked is only what a fault would break: the clock never runs
  // ahead of the display's pace, and it sleeps between frames.
  const double cpu0 = CpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return steps >= 30; }, 20000));
  const double cpu = CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  view->Stop();
  EXPECT_LE(steps, 70.0 * wall + 2) << steps << " steps in " << wall << " s";
  // A spinning clock would use the whole time.
  EXPECT_LT(cpu, 0.5 * wall) << cpu << " s of CPU in " << wall << " s";
}

TEST(FrameClockLoop, AFailingStepReachesUnhandledExceptionAndTheClockGoesOn) {
  int reports = 0;
  fw::Application::Current()->UnhandledException = [&](const fw::RuntimeException&) { return ++reports, true; };
  auto bad = fw::New<RBGLSpriteView>(10, 10);
  auto good = fw::New<RBGLSpriteView>(10, 10);
  bad->FrameSpeed = 0;
  good->FrameSpeed = 0;
  int goodSteps = 0;
  bad->NextFrame = [](double) { throw fw::NilObjectException(); };
  good->NextFrame = [&](double) { ++goodSteps; };
  bad->Run();
  good->Run();
  EXPECT_TRUE(fw::Application::RunUntil([&] { return goodSteps >= 5 && reports >= 5; }, 10000));
  bad->Stop();
  good->Stop();
  fw::Application::Current()->UnhandledException.Clear();
}

}  // namespace
