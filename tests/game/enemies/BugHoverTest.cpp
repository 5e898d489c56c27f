/*
 * A hovering bug alternates between flying and hovering, and the tests drive its behaviour one
 * frame at a time. It starts outside an edge, heads for the centre until it has entered the
 * playfield, and from then on flies straight and wraps at the edges. The phases are timed by
 * comparing flyTime and hoverTime with screen->RunTime, so the tests set these fields to make a
 * phase fresh or overdue. Random choices come from draws in a fixed order. The bug owns its
 * behaviour, which refers back to it only weakly.
 */
#include "EnemiesFixture.h"

#include "game/enemies/BugHover.h"

#include <cmath>

namespace EnemiesTest {
namespace {

using Veltane::Bug;
using Veltane::BugHover;

constexpr double kDt = 1.0 / 60.0;

class BugHoverTest : public EnemiesFixture {
 protected:
  void SetUp() override {
    EnemiesFixture::SetUp();
    // "moth" can crawl, so it never bites; "wasp" cannot, so it bites from the hover.
    LoadScript(Kind("moth", "hover") +
               R"(<bug><name>wasp</name><attack-pattern>hover</attack-pattern>
                   <sequence name="hovering" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
                   <sequence name="attack" duration="0.5"><frame file="bugs/c.png"/><frame file="bugs/d.png"/></sequence>
                 </bug>)");
  }

  // A hovering bug made with these draws after its idle-sound draw.
  fw::Ref<Bug> Make(const std::string& kind, std::vector<double> begin) {
    draws.assign(begin.begin(), begin.end());
    // Creating the bug takes this draw first; without it the values meant for the behaviour would
    // all move up by one place.
    draws.push_front(0.99);
    fw::Ref<Bug> bug = Veltane::Bugs::LoadBug(kind);
    // A bug with no creator is taken to be the template itself, so an instance is made from it.
    if (!bug->Creator()) bug = bug->NewInstance(nullptr);
    // Leftover values must not reach the draws of later steps.
    draws.clear();
    return bug;
  }

  // The reference does not keep the behaviour alive, so it may be used only while the bug still
  // holds it.
  static BugHover& Hover(const fw::Ref<Bug>& bug) { return *bug->behaviour.Cast<BugHover>(); }
};

TEST_F(BugHoverTest, BeginPlacesTheBugJustOutsideAnEdge) {
  struct Case {
    double side, place;
    double x, y;
  } cases[] = {{0.1, 0.5, -100, 300}, {0.3, 0.25, 900, 150}, {0.6, 0.5, 400, -100}, {0.9, 0.25, 200, 700}};
  // The playfield is 800 by 600 and the bug starts 100 pixels beyond it. The side draws 0.1, 0.3,
  // 0.6 and 0.9 pick left, right, top and bottom, and the place is a share of that side: 0.25 of
  // 600 gives y = 150 on the right.
  for (const Case& c : cases) {
    const fw::Ref<Bug> bug = Make("moth", {0.25, c.side, c.place, 0.5, 0.5, 0.5});
    EXPECT_EQ(bug->X, c.x);
    EXPECT_EQ(bug->Y, c.y);
    const BugHover& hover = Hover(bug);
    // The expected value uses the same shortened pi as the code under test; the exact one would
    // miss the tolerance of 1e-12.
    EXPECT_NEAR(hover.angle, 0.25 * 3.14159 * 2, 1e-12);
    EXPECT_TRUE(hover.inFlight);
    EXPECT_EQ(hover.hoverTime, 0.0);
    EXPECT_NEAR(hover.hoverAngle, 3.14159, 1e-12);
    EXPECT_EQ(hover.hoverRadius, 1.5);
    EXPECT_EQ(hover.hoverSpeed, 5.0);
    EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->hovering), 0);
    EXPECT_EQ(bug->flyTime, 0.0);
  }
}

TEST_F(BugHoverTest, ABugComesInFromOutsideHoversThenHeadsForTheCentre) {
  // Runs the clock on for about a second. A new bug's flyTime is 0, so its first flight is then
  // overdue and ends after a single step.
  Step(60, kDt);
  const fw::Ref<Bug> bug = Make("moth", {0.25, 0.1, 0.5, 0.5, 0.5, 0.5});
  screen->Attach(bug);
  BugHover& hover = Hover(bug);

  // One step toward the centre, then its first flight is over.
  Step(1, kDt);
  EXPECT_NEAR(bug->X, -100 + 1000 * kDt, 1e-9);
  EXPECT_NEAR(bug->Y, 300, 1e-9);
  EXPECT_FALSE(hover.inFlight);
  EXPECT_EQ(hover.hoverTime, screen->RunTime);
  EXPECT_FALSE(bug->hasEntered);

  // It hovers outside the edge for one to two seconds, never wrapped.
  const double landed = screen->RunTime;
  int frames = 0;
  // The limit of 200 frames, over 3 seconds, stops the loop if the bug never takes off.
  while (!hover.inFlight && frames < 200) {
    Step(1, kDt);
    ++frames;
    EXPECT_LT(bug->X, 0.0);
  }
  ASSERT_TRUE(hover.inFlight);
  EXPECT_GT(screen->RunTime - landed, 1.0);
  EXPECT_LE(screen->RunTime - landed, 2.0 + kDt);
  EXPECT_EQ(bug->flyTime, screen->RunTime);
  EXPECT_NEAR(hover.angle, 0.25 * 3.14159 * 2, 1e-12) << "not entered: the heading stays";

  // In flight and not yet entered it closes on the centre at 1000 px/s.
  const double before = std::hypot(400 - bug->X, 300 - bug->Y);
  Step(1, kDt);
  EXPECT_NEAR(before - std::hypot(400 - bug->X, 300 - bug->Y), 1000 * kDt, 1e-6);
  EXPECT_FALSE(bug->hasEntered);
}

TEST_F(BugHoverTest, AnEnteredBugFliesStraightAndWrapsAtTheEdges) {
  const fw::Ref<Bug> bug = Make("moth", {0.25, 0.1, 0.5, 0.5, 0.5, 0.5});
  screen->Attach(bug);
  BugHover& hover = Hover(bug);
  Step(1, kDt);
  bug->X = 795;
  bug->Y = 300;
  hover.inFlight = true;
  hover.angle = 3.14159 / 2;
  bug->flyTime = screen->RunTime;
  Step(1, kDt);
  EXPECT_TRUE(bug->hasEntered);
  // Once inside, it flies at 500 pixels a second, half its speed on the way in. One frame takes it
  // from 795 to about 803.3, which wraps to 3.3.
  EXPECT_NEAR(bug->X, 795 + 500 * kDt - 800, 1e-3);
  EXPECT_NEAR(bug->Y, 300, 1e-3);

  // Take-off of an entered bug: one in four heads along the diagonal.
  hover.inFlight = false;
  // A hover lasts two seconds at most, so one begun 5 seconds ago ends in the next step.
  hover.hoverTime = screen->RunTime - 5.0;
  bug->X = 100;
  bug->Y = 100;
  draws = {0.5, 0.8};
  Step(1, kDt);
  EXPECT_TRUE(hover.inFlight);
  EXPECT_EQ(hover.angle, 0.7853975);
  EXPECT_EQ(bug->X, 100.0) << "a take-off frame does not move";
  hover.inFlight = false;
  hover.hoverTime = screen->RunTime - 5.0;
  // Here the second draw, 0.2 instead of 0.8, chooses a free heading, and the third gives it: half
  // of a full turn.
  draws = {0.5, 0.2, 0.5};
  Step(1, kDt);
  EXPECT_NEAR(hover.angle, 3.14159, 1e-12);
}

TEST_F(BugHoverTest, AHoverStepTracesAnEllipseNotScaledByTheStep) {
  Step(60, kDt);
  const fw::Ref<Bug> bug = Make("moth", {0.25, 0.1, 0.5, 0.0, 0.5, 0.5});
  screen->Attach(bug);
  BugHover& hover = Hover(bug);
  Step(1, kDt);
  ASSERT_FALSE(hover.inFlight);
  // Only the angle depends on the length of the step, at 5 radians a second: 0.1 seconds turn it
  // by 0.5. The move itself is the radius of 1.5 times the sine in y and half of that radius times
  // the cosine in x, whether the step is long or short.
  for (const double dt : {kDt, 0.1}) {
    const double x = bug->X, y = bug->Y;
    const double a = hover.hoverAngle + dt * 5.0;
    hover.hoverTime = screen->RunTime;
    draws = {0.99};
    Step(1, dt);
    EXPECT_NEAR(hover.hoverAngle, a, 1e-12);
    EXPECT_NEAR(bug->Y - y, std::sin(a) * 1.5, 1e-9);
    EXPECT_NEAR(bug->X - x, std::cos(a) * 0.75, 1e-9);
  }
}

TEST_F(BugHoverTest, OnlyABugThatCannotCrawlBitesFromTheHover) {
  for (const char* kind : {"wasp", "moth"}) {
    SCOPED_TRACE(kind);
    screen->events.clear();
    Step(60, kDt);
    const fw::Ref<Bug> bug = Make(kind, {0.25, 0.1, 0.5, 0.5, 0.5, 0.5});
    screen->Attach(bug);
    BugHover& hover = Hover(bug);
    Step(1, kDt);
    ASSERT_FALSE(hover.inFlight);
    bug->X = 500;
    bug->Y = 480;
    // The last attack is put far enough back for a new one to be due, and the hover is made fresh
    // so that no take-off comes first. Both kinds get the same setup, so only their ability to
    // crawl decides.
    bug->lastAttack = screen->RunTime - 5.0;
    hover.hoverTime = screen->RunTime;
    Step(1, kDt);
    const bool bites = std::string(kind) == "wasp";
    EXPECT_EQ(screen->events.size(), bites ? 1U : 0U);
    EXPECT_EQ(bug->IsAttacking(), bites);
    if (bites) {
      EXPECT_EQ(screen->lastAttackAtBite, screen->RunTime);
      EXPECT_EQ(bug->QueuedSequenceCount(), 1);
      // It holds still while the attack plays, then hovers again.
      const double x = bug->X, y = bug->Y;
      // Twenty frames are a third of a second, within the attack's 0.5; twenty more pass its end.
      Step(20, kDt);
      EXPECT_EQ(bug->X, x);
      EXPECT_EQ(bug->Y, y);
      Step(20, kDt);
      EXPECT_FALSE(bug->IsAttacking());
      EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->hovering), 0);
    }
    bug->Close();
  }
}

TEST_F(BugHoverTest, TheBehaviourLooksBackAtItsBugWeakly) {
  fw::Ref<Bug> bug = Make("moth", {0.25, 0.1, 0.5, 0.5, 0.5, 0.5});
  // This strong reference lets the behaviour outlive its bug. Update must then find no bug and
  // simply return.
  const fw::Ref<Veltane::BugBehaviour> behaviour = bug->behaviour;
  EXPECT_EQ(behaviour->Bug(), bug);
  bug = nullptr;
  EXPECT_FALSE(behaviour->Bug());
  behaviour->Update(kDt);
}

}  // namespace
}  // namespace EnemiesTest
