/*
 * Checks how bugs are cloned from their kind, where they start and how their animations are
 * played, queued and looked up. SetUp loads the script, LoadBug supplies a bug of a kind, and
 * NewInstance clones it. Clones share the stored sequences and sounds, while what a bug is playing
 * is its own copy, so Step moves on the copies of attached bugs and leaves the stored animations
 * alone.
 */
#include "EnemiesFixture.h"

#include "game/enemies/BugHover.h"

#include <cmath>

namespace EnemiesTest {
namespace {

using Veltane::Bug;

class BugCloneTest : public EnemiesFixture {
 protected:
  void SetUp() override {
    EnemiesFixture::SetUp();
    // The kind named plain has no sequences at all, for checking what a bug does when its
    // animations are missing.
    LoadScript(Kind("fly", "fly") + Kind("crawl", "crawl") + Kind("thread", "thread") + Kind("hover", "hover") +
               "<bug><name>plain</name><attack-pattern>crawl</attack-pattern></bug>");
  }
};

TEST_F(BugCloneTest, ClonesComeFromTheTemplateAndShareItsAnimationsAndSounds) {
  const fw::Ref<Bug> templateBug = Veltane::Bugs::LoadBug("crawl");
  // An unusual value on the template: the clones below must still start at 1.0, so priority is set
  // at cloning, not copied.
  templateBug->Priority = 7.0;
  const fw::Ref<Bug> a = templateBug->NewInstance(nullptr);
  const fw::Ref<Bug> b = a->NewInstance(nullptr);
  EXPECT_EQ(a->Creator(), templateBug);
  // Although b was cloned from a, its creator is the template, so clones of clones form no chain.
  EXPECT_EQ(b->Creator(), templateBug);
  EXPECT_EQ(a->Sequences(), b->Sequences());
  EXPECT_EQ(a->Sounds(), templateBug->Sounds());
  for (const fw::Ref<Bug>& bug : {a, b}) {
    EXPECT_EQ(bug->Priority, 1.0);
    EXPECT_EQ(bug->Group(), 1);
    EXPECT_TRUE(bug->Centered());
    EXPECT_EQ(bug->lastAttack, 0.0);
    EXPECT_TRUE(bug->descending);
    EXPECT_GE(bug->TimeToIdleSound(), 0.0);
    EXPECT_LT(bug->TimeToIdleSound(), 5.0);
    EXPECT_EQ(bug->name, "crawl");
    EXPECT_EQ(bug->killPoints, 5);
    EXPECT_EQ(bug->capturePoints, 7);
  }
  // Playing on one bug moves neither the other nor the stored animation.
  screen->Attach(a);
  screen->Attach(b);
  Step(5, 0.05);
  EXPECT_GT(a->Sequence()->PlayTime(), 0.0);
  EXPECT_EQ(a->Sequences()->crawling->PlayTime(), 0.0);
  EXPECT_FALSE(a->Sequences()->crawling->IsPlaying());
  EXPECT_NE(a->Sequence(), b->Sequence());
}

TEST_F(BugCloneTest, InitPlacesEachPatternAtItsStart) {
  // Start positions are random, so twenty rounds check ranges instead of single values.
  for (int round = 0; round < 20; ++round) {
    const fw::Ref<Bug> fly = Veltane::Bugs::LoadBug("fly")->NewInstance(nullptr);
    // A flier starts 1000 px from the origin. The far corner of the 800 by 600 view is exactly as
    // far away, since 800 * 800 + 600 * 600 = 1000 * 1000, so the start is never inside the view.
    EXPECT_NEAR(fly->X * fly->X + fly->Y * fly->Y, 1000.0 * 1000.0, 1e-6);
    EXPECT_GE(fly->X, 0.0);
    EXPECT_GE(fly->angle, 0.0);
    EXPECT_LT(fly->angle, 3.14159);
    EXPECT_DOUBLE_EQ(fly->Orientation, fly->angle + 3.14159);
    EXPECT_GT(fly->ov, 0.0);
    EXPECT_LT(fly->ov, 10.0);
    EXPECT_EQ(fly->Sequence()->Compare(fly->Sequences()->flying), 0);

    const fw::Ref<Bug> crawl = Veltane::Bugs::LoadBug("crawl")->NewInstance(nullptr);
    EXPECT_EQ(crawl->X, 900.0);
    EXPECT_GE(crawl->Y, 460.0);
    EXPECT_LT(crawl->Y, 490.0);
    EXPECT_TRUE(crawl->FlipX());
    EXPECT_TRUE(crawl->Sequence()->IsPlaying());
    EXPECT_EQ(crawl->Sequence()->Compare(crawl->Sequences()->crawling), 0);

    const fw::Ref<Bug> thread = Veltane::Bugs::LoadBug("thread")->NewInstance(nullptr);
    EXPECT_EQ(thread->Y, -100.0);
    EXPECT_GE(thread->X, 0.0);
    EXPECT_LT(thread->X, 800.0);
    EXPECT_EQ(thread->Sequence()->Compare(thread->Sequences()->descending), 0);

    const fw::Ref<Bug> hover = Veltane::Bugs::LoadBug("hover")->NewInstance(nullptr);
    ASSERT_TRUE(hover->behaviour.As<Veltane::BugHover>());
    EXPECT_EQ(hover->behaviour->Bug(), hover);
  }
  // A weave of 0 would make the turn step divide by zero.
  draws = {0.5, 0.0, 0.0};
  const fw::Ref<Bug> still = Veltane::Bugs::LoadBug("fly")->NewInstance(nullptr);
  EXPECT_GT(still->ov, 0.0);

  const fw::Ref<Bug> travel = Veltane::Bugs::LoadBug("crawl")->NewInstance(nullptr);
  travel->X = 12;
  travel->attack = Bug::AttackPattern::Travel;
  // For a crawler Init would set x to 900. A traveller's position is chosen beforehand, so Init
  // must leave it alone.
  travel->Init();
  EXPECT_EQ(travel->X, 12.0);
}

TEST_F(BugCloneTest, PlaySequenceKeepsARunningAnimationAndRestartsAFinishedOne) {
  // Paused, the bug neither walks nor takes off, so only the test shows animations.
  screen->paused = true;
  const fw::Ref<Bug> bug = Spawn("crawl");
  bug->PlaySequence("attack");
  Step(3, 0.1);
  const double time = bug->Sequence()->PlayTime();
  EXPECT_GT(time, 0.0);
  // After 0.3 s the animation is still running, so the same request leaves its time alone. After
  // 0.8 s it has ended, and the request starts it over from 0.
  bug->PlaySequence("attack");
  EXPECT_EQ(bug->Sequence()->PlayTime(), time);
  Step(5, 0.1);
  EXPECT_FALSE(bug->Sequence()->IsPlaying());
  bug->PlaySequence("attack");
  EXPECT_TRUE(bug->Sequence()->IsPlaying());
  EXPECT_EQ(bug->Sequence()->PlayTime(), 0.0);

  // A looping animation played once stops on its last frame; a queued one follows.
  bug->PlaySequenceOnce("hovering");
  EXPECT_FALSE(bug->Sequence()->Looping());
  bug->QueueSequence("death");
  EXPECT_EQ(bug->QueuedSequenceCount(), 1);
  Step(3, 0.1);
  EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->death), 0);

  // A name the kind lacks changes nothing but still arms the timer.
  const fw::Ref<RBGLSprites::RBGLImageSequence> shown = bug->Sequence();
  const int64_t timers = bug->TimerCount();
  bug->PlaySequence("nothing", "tag");
  EXPECT_EQ(bug->Sequence(), shown);
  EXPECT_EQ(bug->TimerCount(), timers + 1);
  bug->QueueSequence("nothing");
  EXPECT_EQ(bug->QueuedSequenceCount(), 0);
}

TEST_F(BugCloneTest, QueueSequenceStartsAtOnceWhenNothingPlays) {
  const fw::Ref<Bug> bug = Spawn("crawl");
  // Spawn leaves the start animation running. Without this call the request would wait in the
  // queue behind it.
  bug->ClearSequences();
  bug->QueueSequence("attack");
  EXPECT_EQ(bug->QueuedSequenceCount(), 0);
  EXPECT_TRUE(bug->Sequence()->IsPlaying());
  EXPECT_EQ(bug->Sequence()->Compare(bug->Sequences()->attack), 0);
}

TEST_F(BugCloneTest, DeathFrameAndAbilitiesComeFromTheKind) {
  const fw::Ref<Bug> bug = Spawn("crawl");
  const fw::Ref<fw::Picture> first = bug->GetDeathFrame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, Veltane::LoadPicture("bugs/d.png"));
  bug->PlaySequence("death");
  Step(2, 0.2);
  // After 0.4 s of the death animation the answer is unchanged, so the frame comes from the kind's
  // stored sequence and not from the picture being shown.
  EXPECT_EQ(bug->GetDeathFrame(), first);

  const fw::Ref<Bug> plain = Veltane::Bugs::LoadBug("plain")->NewInstance(nullptr);
  EXPECT_FALSE(plain->GetDeathFrame());
  EXPECT_FALSE(plain->CanAttack());
  EXPECT_FALSE(plain->CanCrawl());
  EXPECT_FALSE(plain->CanFly());
  EXPECT_FALSE(plain->CanHover());
  // Without its start animation the bug starts with no picture.
  EXPECT_FALSE(plain->Image());
  // Placement does not depend on the animation: the bug still starts where crawlers do.
  EXPECT_EQ(plain->X, 900.0);
}

}  // namespace
}  // namespace EnemiesTest
