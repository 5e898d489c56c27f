/*
 * Runs private_sprite_thread on a view that counts its steps, and checks when the loop steps,
 * refuses, keeps pace and ends. The tests wait for a condition with a generous limit, so a slow
 * machine delays them rather than failing them.
 */
#include "sprites/private_sprite_thread.h"

#include "sprites/RBGLSpriteView.h"

#include "framework/system/Application.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace RBGLSprites;

// A limit, not a delay: a wait ends once its condition holds.
constexpr int kPatience = 10000;

struct Counted {
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(100, 100);
  int steps = 0;
  explicit Counted(double frameSpeed) {
    view->FrameSpeed = frameSpeed;
    // The handler captures this, so a Counted must stay where it was built; a copy would still
    // count into the first one.
    view->NextFrame = [this](double) { ++steps; };
  }
};

TEST(SpriteThread, StepsItsViewUntilStopped) {
  Counted c(0);
  auto thread = fw::New<private_sprite_thread>(c.view);
  thread->Run(5);
  ASSERT_TRUE(fw::Application::RunUntil([&] { return c.steps >= 3; }, kPatience));
  EXPECT_TRUE(thread->Running());
  // Run on a running loop changes nothing.
  thread->Run(1);
  EXPECT_EQ(thread->Priority(), 5);
  thread->Stop();
  ASSERT_TRUE(fw::Application::RunUntil(
      [&] { return thread->ThreadState() == fw::Thread::ThreadStates::NotRunning; }, kPatience));
  const int steps = c.steps;
  // The condition never holds, so this waits its full time and gives a late step the chance to
  // show.
  fw::Application::RunUntil([] { return false; }, 50);
  EXPECT_EQ(c.steps, steps);
}

TEST(SpriteThread, RefusesAViewThatItsFrameClockSteps) {
  Counted c(2.0);
  // Must come before the thread's Run, or the loop would find a view that nothing else steps.
  c.view->Run();
  auto thread = fw::New<private_sprite_thread>(c.view);
  thread->Run(5);
  ASSERT_TRUE(fw::Application::RunUntil(
      [&] { return thread->ThreadState() == fw::Thread::ThreadStates::NotRunning; }, kPatience));
  EXPECT_FALSE(thread->Running());
  c.view->Stop();
}

TEST(SpriteThread, EndsWhenItsViewGoes) {
  auto c = std::make_unique<Counted>(1.0);
  auto thread = fw::New<private_sprite_thread>(c->view);
  thread->Run(5);
  ASSERT_TRUE(fw::Application::RunUntil([&] { return c->steps >= 1; }, kPatience));
  // Stop is not called: losing the view alone has to end the loop.
  c.reset();
  ASSERT_TRUE(fw::Application::RunUntil(
      [&] { return thread->ThreadState() == fw::Thread::ThreadStates::NotRunning; }, kPatience));
  EXPECT_FALSE(thread->Running());
}

TEST(SpriteThread, PacesByFrameSpeed) {
  Counted c(6.0);  // ten steps a second
  auto thread = fw::New<private_sprite_thread>(c.view);
  const auto wall0 = std::chrono::steady_clock::now();
  thread->Run(5);
  // However long a busy machine takes to give it five steps, it never runs
  // ahead of its pace.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return c.steps >= 5; }, kPatience));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  thread->Stop();
  // Half a second allows 10 * 0.5 + 2 = 7 steps; the 2 leaves room at the edges.
  EXPECT_LE(c.steps, 10.0 * wall + 2) << c.steps << " steps in " << wall << " s";
}

}  // namespace
