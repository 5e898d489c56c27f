/*
 * Puts single bugs into chosen states, advances the screen by known time steps and checks where
 * they end up, what they show and when they bite. A test usually takes a bug from Quiet,
 * overwrites its fields, queues random numbers in draws where chance decides, calls Step and reads
 * the fields back. The order counts: Spawn places the bug, so positions are written after it, and
 * draws must be filled before the Step that uses them up. The last test renders the screen and
 * reads pixels instead.
 */
#include "EnemiesFixture.h"

#include "game/enemies/BugFactory.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include <GL/gl.h>

#include <cmath>

namespace EnemiesTest {
namespace {

using Veltane::Bug;
using Pattern = Veltane::Bug::AttackPattern;

constexpr double kPi = 3.14159;

class BugMovementTest : public EnemiesFixture {
 protected:
  // Beyond the standard kinds, stuck has a walking speed of 0 and still a flying speed of 0; the
  // take-off test uses them to show that such bugs get into the view all the same.
  void SetUp() override {
    EnemiesFixture::SetUp();
    // "walker" crawls and bites but cannot fly, so it never takes off.
    LoadScript(Kind("fly", "fly") + Kind("crawl", "crawl") + Kind("thread", "thread") +
               R"(<bug><name>walker</name><attack-pattern>crawl</attack-pattern>
                   <sequence name="crawling" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
                   <sequence name="attack" duration="0.5"><frame file="bugs/c.png"/><frame file="bugs/d.png"/></sequence>
                   <sequence name="top" loop="true" duration="0.2"><frame file="bugs/b.png"/></sequence>
                 </bug>
                 <bug><name>stuck</name><attack-pattern>crawl</attack-pattern><speed type="walking">0</speed>
                   <sequence name="crawling" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
                 </bug>
                 <bug><name>still</name><attack-pattern>fly</attack-pattern><speed type="flying">0</speed>
                   <sequence name="flying" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
                 </bug>)");
  }

  // A bug whose idle sound is far off, so that a frame draws only what its
  // state draws.
  fw::Ref<Bug> Quiet(const std::string& name) {
    // The queued 0.99 is meant for the idle-sound delay, which lies between 0 and 5 s for a new
    // bug, so the sound is nearly 5 s away.
    draws = {0.99};
    fw::Ref<Bug> bug = Spawn(name);
    draws.clear();
    return bug;
  }
};

// Each row runs one frame of 0.1 s. At 300 px/s a flier covers 30 px, so an entered bug at 795
// reaches 825 and wraps to 25, while one that has not entered wraps much further out: -271 - 30 =
// -301 comes back at 900. A thread bug drops 30 px, is held at 600 (590 + 30 = 620) and climbs at
// half speed, 15 px. A crawler walks 9 px, so 305 - 9 = 296 is held at 300 and turns there.
TEST_F(BugMovementTest, OneFrameOfEachStateMovesAsItsRulesSay) {
  struct Case {
    const char* what;
    const char* kind;
    Pattern attack;
    double x, y, orientation;
    bool entered, descending;
    double wantX, wantY;
    bool wantDescending;
  } cases[] = {
      {"flies up at 300 px/s", "fly", Pattern::Fly, 400, 300, 0, true, true, 400, 270, true},
      {"flies right", "fly", Pattern::Fly, 400, 300, kPi / 2, true, true, 430, 300, true},
      {"entered bug wraps", "fly", Pattern::Fly, 795, 300, kPi / 2, true, true, 25, 300, true},
      {"far right before entry", "fly", Pattern::Fly, 1300, 300, 0, false, true, -400, 270, true},
      {"far above before entry", "fly", Pattern::Fly, 400, -271, 0, false, true, 400, 900, true},
      {"thread goes down", "thread", Pattern::Thread, 100, -100, 0, false, true, 100, -70, true},
      {"thread turns below 480", "thread", Pattern::Thread, 100, 470, 0, false, true, 100, 500, false},
      {"thread stops at the bottom", "thread", Pattern::Thread, 100, 590, 0, false, true, 100, 600, false},
      {"thread climbs", "thread", Pattern::Thread, 100, 300, 0, false, false, 100, 285, false},
      {"crawler turns at 300", "walker", Pattern::Crawl, 305, 480, 0, false, true, 300, 479.9, false},
      {"crawler turns past 900", "walker", Pattern::Crawl, 899.5, 480, 0, false, false, 908.5, 480.1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fw::Ref<Bug> bug = Quiet(c.kind);
    bug->attack = c.attack;
    bug->X = c.x;
    bug->Y = c.y;
    bug->Orientation = c.orientation;
    bug->angle = 0.0;
    bug->hasEntered = c.entered;
    bug->descending = c.descending;
    // This is the clock's value after the coming 0.1 s step, so no time has passed since the last
    // attack and walker moves instead of biting.
    bug->lastAttack = screen->RunTime + 0.1;
    Step(1, 0.1);
    EXPECT_NEAR(bug->X, c.wantX, 0.1);
    EXPECT_NEAR(bug->Y, c.wantY, 0.1);
    EXPECT_EQ(bug->descending, c.wantDescending);
    EXPECT_EQ(bug->attack, c.attack);
    bug->Close();
  }
}

// A flier that has not yet been inside the view, heading along it just
// outside an edge, turns towards the view when it wraps, and comes in: it
// must not circle out of sight and out of reach, holding its level open.
TEST_F(BugMovementTest, AFlierThatWrapsBeforeEntryHeadsIntoTheView) {
  struct Case {
    const char* what;
    double x, y, orientation;
  } cases[] = {
      {"leftwards below the view", 1300, 700, -kPi / 2},
      {"rightwards above the view", -500, -100, kPi / 2},
      {"upwards left of the view", -200, -350, 0},
      {"downwards right of the view", 950, 950, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fw::Ref<Bug> bug = Quiet("fly");
    bug->X = c.x;
    bug->Y = c.y;
    bug->Orientation = c.orientation;
    // Hardly any turn of its own.
    bug->angle = 0.0;
    // With the heading kept almost straight, the turn that brings the bug into the view has to
    // come from the wrap.
    bug->ov = 1e6;
    bug->hasEntered = false;
    for (int i = 0; i < 100 && !bug->hasEntered; ++i) Step(1, 0.05);
    EXPECT_TRUE(bug->hasEntered) << "at " << bug->X << ", " << bug->Y;
    bug->Close();
  }
}

TEST_F(BugMovementTest, CrawlersWobbleAndStayOnTheArmLine) {
  const fw::Ref<Bug> bug = Quiet("walker");
  bug->X = 600;
  bug->Y = 455;
  bug->walkWobble = 1.0;
  bug->lastAttack = 1000.0;
  Step(1, 0.1);
  EXPECT_EQ(bug->Y, 460.0);
  // Drawn with its sway mirrored for the frame.
  EXPECT_NEAR(bug->Orientation, -0.1 * std::sin(1.1), 1e-12);
  EXPECT_TRUE(bug->FlipX());
  EXPECT_NEAR(bug->X, 600 - 9 * std::cos(0.1 * std::sin(1.1)), 1e-9);
}

TEST_F(BugMovementTest, LandingFromFlightAndFromAThread) {
  // Flight: r > 0.9 over the arm lands; the next draw picks the direction.
  const fw::Ref<Bug> fly = Quiet("fly");
  fly->X = 400;
  fly->Y = 480;
  draws = {0.5};
  Step(1, 0.01);
  EXPECT_EQ(fly->attack, Pattern::Fly);
  fly->X = 400;
  fly->Y = 480;
  // 0.95 passes the landing threshold that 0.5 missed, and 0.7 sets descending. The position is
  // written again because the first frame flew the bug 3 px on.
  draws = {0.95, 0.7};
  Step(1, 0.01);
  EXPECT_EQ(fly->attack, Pattern::Crawl);
  EXPECT_EQ(fly->Priority, 1.0);
  EXPECT_TRUE(fly->descending);
  EXPECT_TRUE(fly->FlipX());
  EXPECT_EQ(fly->Orientation, 0.0);
  EXPECT_EQ(fly->lastAttack, screen->RunTime);
  EXPECT_EQ(fly->Sequence()->Compare(fly->Sequences()->crawling), 0);

  // Thread: the first frame over the arm lands, with no draw.
  const fw::Ref<Bug> thread = Quiet("thread");
  thread->X = 200;
  thread->Y = 300;
  Step(1, 0.01);
  EXPECT_EQ(thread->attack, Pattern::Thread);
  thread->X = 350;
  thread->Y = 465;
  screen->arm = fw::New<RBGLSprites::RBGLSprite>();
  Step(1, 0.01);
  EXPECT_EQ(thread->attack, Pattern::Thread) << "no arm, no landing";
  screen->arm = fw::New<TestArm>();
  thread->X = 350;
  thread->Y = 480;
  Step(1, 0.01);
  EXPECT_EQ(thread->attack, Pattern::Crawl);
  // Exact equality, because the landing frame leaves the bug where it touched down, without the 3
  // px of a falling frame.
  EXPECT_EQ(thread->X, 350.0);
  EXPECT_EQ(thread->Y, 480.0);
  EXPECT_TRUE(thread->FlipX());
}

// The zone runs from 300 to 800 in x and from 470 to 500 in y. Each coordinate is clamped by
// itself, and a point already inside is not moved.
TEST_F(BugMovementTest, ConstrainToArmClampsIntoTheArmZone) {
  const fw::Ref<Bug> bug = Quiet("walker");
  struct Case {
    double x, y, wantX, wantY;
  } cases[] = {{100, 100, 300, 470}, {900, 700, 800, 500}, {500, 480, 500, 480}};
  for (const Case& c : cases) {
    bug->X = c.x;
    bug->Y = c.y;
    bug->ConstrainToArm();
    EXPECT_EQ(bug->X, c.wantX);
    EXPECT_EQ(bug->Y, c.wantY);
  }
}

// Each coordinate is corrected at most once per call, not reduced modulo the view. Past the near
// edge the overshoot is mirrored to the far side, so -5 becomes 800 + 5 = 805; from the far edge
// on, the size is subtracted, so 800 becomes 0 and 803 becomes 3. That is why 1700 gives 900,
// still outside.
TEST_F(BugMovementTest, WrapCoordsCorrectsOncePerSide) {
  const fw::Ref<Bug> bug = Quiet("fly");
  struct Case {
    double x, y, wantX, wantY;
  } cases[] = {{-5, 10, 805, 10}, {800, 10, 0, 10}, {803, 10, 3, 10},
               {10, -2, 10, 602}, {10, 600, 10, 0},  {1700, 10, 900, 10}};
  for (const Case& c : cases) {
    bug->X = c.x;
    bug->Y = c.y;
    bug->WrapCoords();
    EXPECT_EQ(bug->X, c.wantX);
    EXPECT_EQ(bug->Y, c.wantY);
  }
}

TEST_F(BugMovementTest, TakingOffAlwaysGivesAFiniteFlightWithSomeSpeed) {
  const fw::Ref<Bug> bug = Quiet("crawl");
  // A crawler starts with ov at 0. Taking off has to replace it, or the turn step would divide by
  // zero and the position would stop being finite.
  ASSERT_EQ(bug->ov, 0.0);
  bug->X = 500;
  bug->Y = 480;
  bug->lastAttack = 1000.0;
  draws = {0.995};
  Step(1, 0.01);
  ASSERT_EQ(bug->attack, Pattern::Fly);
  EXPECT_EQ(bug->Priority, 1.5);
  EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->flying), 0);
  EXPECT_GT(bug->ov, 0.0);
  // Keep it off the arm so that it stays in the air.
  bug->Y = 200;
  Step(120, 1.0 / 60.0);
  EXPECT_TRUE(std::isfinite(bug->X) && std::isfinite(bug->Y) && std::isfinite(bug->Orientation));
  EXPECT_TRUE(std::isfinite(bug->angle));

  // A kind scripted with no flying speed still flies in from outside.
  const fw::Ref<Bug> still = Quiet("still");
  Step(1, 1.0 / 60.0);
  const double x = still->X, y = still->Y;
  Step(30, 1.0 / 60.0);
  EXPECT_GT(std::hypot(still->X - x, still->Y - y), 100.0);

  // Nor does a crawler without a walking speed stand outside the playfield.
  const fw::Ref<Bug> stuck = Quiet("stuck");
  Step(90, 1.0 / 60.0);
  // Crawlers start at x 900, so within 1.5 s this one must cover more than 100 px although its
  // script says 0.
  EXPECT_LT(stuck->X, 800.0);
}

TEST_F(BugMovementTest, ShouldAttackFollowsItsPeriod) {
  const fw::Ref<Bug> bug = Quiet("walker");
  screen->paused = true;
  Step(1, 10.0);
  bug->attackPeriodFrom = 2;
  bug->AttackPeriodTo = 4;
  bug->X = 500;
  // With limits of 2 and 4 s, 1.99 s is too early and 4 s or more attacks without a draw. At 3 s
  // the draw has to be under (3 - 2) / (4 - 2) = 0.5, so 0.49 attacks and 0.51 does not.
  struct Case {
    double elapsed;
    std::vector<double> draws;
    bool want;
  } cases[] = {{1.99, {}, false}, {4.0, {}, true}, {7.0, {}, true}, {3.0, {0.49}, true}, {3.0, {0.51}, false}};
  for (const Case& c : cases) {
    bug->lastAttack = screen->RunTime - c.elapsed;
    draws.assign(c.draws.begin(), c.draws.end());
    EXPECT_EQ(bug->ShouldAttack(), c.want) << c.elapsed;
    EXPECT_TRUE(draws.empty());
  }
  bug->lastAttack = screen->RunTime - 5;
  bug->X = 771;
  EXPECT_FALSE(bug->ShouldAttack()) << "too near the right edge";
  bug->X = 770;
  EXPECT_TRUE(bug->ShouldAttack());
}

TEST_F(BugMovementTest, ACrawlerBitesOnItsPeriodOnceOnTheScreen) {
  const fw::Ref<Bug> bug = Quiet("walker");
  const double start = screen->RunTime;
  EXPECT_EQ(bug->X, 900.0);
  Step(1, 1.0 / 60.0);
  // The first frame stamps lastAttack, which is 0.0 on a new bug, so the period counts from the
  // bug's appearance and not from time zero.
  EXPECT_EQ(bug->lastAttack, start + 1.0 / 60.0);
  // 90 px/s from x 900: it reaches x 770 after about 1.44 s.
  Step(60 * 6, 1.0 / 60.0);
  ASSERT_GE(screen->biteTimes.size(), 3U);
  EXPECT_NEAR(screen->biteTimes[0], start + 1.0 / 60.0 + 130.0 / 90.0, 0.05);
  for (std::size_t k = 1; k < screen->biteTimes.size(); ++k)
    EXPECT_GE(screen->biteTimes[k] - screen->biteTimes[k - 1], 1.0 - 1e-9);
  EXPECT_EQ(screen->lastAttackAtBite, screen->biteTimes.back());
}

TEST_F(BugMovementTest, ABitingCrawlerHoldsStillWhileItsAttackPlays) {
  const fw::Ref<Bug> bug = Quiet("walker");
  bug->X = 500;
  bug->Y = 480;
  Step(1, 0.01);
  // Written after a first frame, because that frame stamps lastAttack itself. Five seconds exceed
  // walker's default period of 1 s, so the next frame bites.
  bug->lastAttack = screen->RunTime - 5.0;
  Step(1, 0.01);
  ASSERT_EQ(screen->events.size(), 1U);
  EXPECT_TRUE(bug->IsAttacking());
  const double x = bug->X;
  Step(10, 0.02);
  EXPECT_EQ(bug->X, x);
  // This makes 0.8 s since the bite: the 0.5 s attack animation is over, but the next bite is not
  // yet due, so the bug walks.
  Step(30, 0.02);
  EXPECT_FALSE(bug->IsAttacking());
  EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->crawling), 0);
  EXPECT_NE(bug->X, x);
}

TEST_F(BugMovementTest, TheDeadFallWhateverElseIsGoingOn) {
  for (const bool burning : {false, true}) {
    SCOPED_TRACE(burning);
    const fw::Ref<Bug> bug = Quiet("walker");
    bug->X = 500;
    bug->Y = 100;
    bug->dead = true;
    bug->burning = burning;
    bug->PlaySequence("attack");
    screen->paused = true;
    const double idle = bug->TimeToIdleSound();
    Step(60, 1.0 / 60.0);
    EXPECT_NEAR(bug->vy, burning ? 500.0 : 100.0, 1e-9);
    // The fall lasts 60 frames, 1 s in all. Raising vy before each move gives a drop of a * (60 *
    // 61 / 2) / 3600, with a being 500 or 100: 254.2 px or 50.8 px, slightly more than the a / 2
    // of a continuous fall.
    EXPECT_NEAR(bug->Y - 100, burning ? 254.2 : 50.8, 0.1);
    EXPECT_EQ(bug->TimeToIdleSound(), idle) << "no idle sound while dead";
    screen->paused = false;
    bug->Close();
  }
  // Paused, a live bug holds still but its idle sound counts down.
  screen->paused = true;
  const fw::Ref<Bug> bug = Quiet("walker");
  const double idle = bug->TimeToIdleSound();
  const double x = bug->X;
  Step(10, 0.1);
  EXPECT_EQ(bug->X, x);
  EXPECT_NEAR(bug->TimeToIdleSound(), idle - 1.0, 1e-9);
}

TEST_F(BugMovementTest, ATravellerGrowsOnItsWayDownAndArrives) {
  const fw::Ref<Bug> bug = Quiet("walker");
  bug->X = 400;
  bug->Y = 100;
  bug->SetTravel(1.0);
  EXPECT_EQ(bug->attack, Pattern::Travel);
  EXPECT_EQ(bug->Group(), 0);
  EXPECT_EQ(bug->Priority, -1.0);
  EXPECT_EQ(bug->ty, 100.0);
  EXPECT_GE(bug->vy, 0.5);
  EXPECT_LT(bug->vy, 1.0);
  EXPECT_GE(bug->va, 1.0);
  EXPECT_LT(bug->va, 5.0);
  bug->vy = 250;
  bug->va = 0;
  Step(1, 0.4);
  // The scale is the share of the way from the start to the bottom edge. The first frame covers
  // 100 px, so it is (200 - 100) / (600 - 100) = 0.2.
  EXPECT_NEAR(bug->Scale(), 0.2, 1e-9);
  EXPECT_EQ(bug->FlipX(), bug->vx < 0);
  Step(4, 0.4);
  EXPECT_NEAR(bug->Y, 600.0, 1e-9);
  EXPECT_NEAR(bug->Scale(), 1.0, 1e-9);
  // 200 px below the edge it always leaves; with chance 1 it arrives.
  Step(2, 0.4);
  EXPECT_EQ(bug->attack, Pattern::Crawl);
  EXPECT_EQ(bug->Group(), 1);
  EXPECT_EQ(bug->Priority, 1.0);
  EXPECT_EQ(bug->X, 900.0);
  EXPECT_NEAR(bug->Scale(), 1.0, 1e-12);
  EXPECT_TRUE(bug->descending);
  EXPECT_LE(bug->lastAttack, screen->RunTime);
  EXPECT_GE(bug->lastAttack, screen->RunTime - bug->attackPeriodFrom);
}

TEST_F(BugMovementTest, ATravellerThatEscapesIsClosedAndGivenBack) {
  fw::Ref<fw::XmlDocument> doc = fw::New<fw::XmlDocument>();
  doc->LoadXml(R"(<bug name="walker" count="1" x="400" y="100" chanceOfArrival="0" startTime="0"/>)");
  auto factory = fw::New<Veltane::BugFactory>(doc->DocumentElement());
  fw::Ref<Bug> bug;
  // GetBug may return nothing while the bug is not yet due, so the loop asks at rising times and
  // gives up at 10 s.
  for (double t = 0; !bug && t < 10; t += 0.5) bug = factory->GetBug(t);
  ASSERT_TRUE(bug);
  EXPECT_EQ(factory->Count(), 0);
  screen->Attach(bug);
  bug->vy = 800;
  Step(5, 0.2);
  EXPECT_FALSE(Attached(bug));
  EXPECT_EQ(factory->Count(), 1);

  // Without its factory it is closed all the same and no longer counts.
  fw::Ref<Bug> orphan = factory->GetBug(100);
  ASSERT_TRUE(orphan);
  // Drops the test's reference while the bug is still out. The empty Factory() below shows that a
  // bug does not keep its factory alive.
  factory = nullptr;
  EXPECT_FALSE(orphan->Factory());
  screen->Attach(orphan);
  orphan->vy = 800;
  Step(5, 0.2);
  EXPECT_FALSE(Attached(orphan));
}

// From 600 the distance left to the bottom edge is 0, and from 650 it is negative, so a scale
// divided by it could become infinite or NaN.
TEST_F(BugMovementTest, ATravellerStartingOnTheBottomEdgeStaysFinite) {
  for (const double start : {600.0, 650.0}) {
    const fw::Ref<Bug> bug = Quiet("walker");
    bug->X = 400;
    bug->Y = start;
    bug->SetTravel(1.0);
    Step(1, 1.0 / 60.0);
    EXPECT_TRUE(std::isfinite(bug->X) && std::isfinite(bug->Y) && std::isfinite(bug->Orientation));
    EXPECT_TRUE(std::isfinite(bug->ScaleX) && std::isfinite(bug->ScaleY));
    bug->Close();
  }
}

TEST_F(BugMovementTest, ASteepTravellerShowsItsTopView) {
  const fw::Ref<Bug> bug = Quiet("walker");
  bug->X = 400;
  bug->Y = 100;
  bug->SetTravel(1.0);
  bug->vy = 1000;
  bug->va = 0;
  Step(1, 0.01);
  // SetTravel chose vx and the test leaves it alone, so this confirms the path is steeper than 3
  // to 1 before the top view is demanded.
  ASSERT_GT(std::abs(bug->vy / bug->vx), 3.0);
  EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->top), 0);
}

}  // namespace
}  // namespace EnemiesTest

namespace EnemiesTest {
namespace {

// The thread is drawn beneath a thread bug only, from the top of the view
// down to the bug; a landed or dead bug draws none.
TEST_F(BugMovementTest, OnlyALiveThreadBugHangsOnAThread) {
  auto ctx = RBGL::RBGLContext::Create(800, 600);
  const fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  // Draws the screen afresh for each question and answers whether the pixel at x, y, counted from
  // the top left, exceeds 60 in red, green and blue.
  auto threadAt = [&](int x, int y) {
    ctx->Bind();
    RBGL::RBGLContext::Clear();
    screen->DrawInto(g, 0, 0);
    glFinish();
    uint8_t px[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Offscreen sides are rounded up to powers of two; rows count from the bottom.
    glReadPixels(x, static_cast<GLint>(ctx->Height()) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return px[0] > 60 && px[1] > 60 && px[2] > 60;
  };
  screen->paused = true;
  const fw::Ref<Bug> bug = Quiet("thread");
  bug->X = 200;
  bug->Y = 300;
  Step(1, 0.01);
  EXPECT_TRUE(threadAt(200, 100));
  EXPECT_TRUE(threadAt(200, 5));
  EXPECT_FALSE(threadAt(230, 100));
  // The position stays the same, so the thread can vanish only because of the pattern, and further
  // down only because of dead.
  bug->attack = Pattern::Crawl;
  EXPECT_FALSE(threadAt(200, 100));
  bug->attack = Pattern::Thread;
  bug->dead = true;
  EXPECT_FALSE(threadAt(200, 100));
}

}  // namespace
}  // namespace EnemiesTest
