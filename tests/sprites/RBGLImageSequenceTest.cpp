/*
 * Feeds fixed time steps to an image sequence and checks which frame shows, how far the play time
 * has got and whether it is still playing. Play time runs in seconds, and time multiplied by the
 * frame rate gives the frame index, so the expected values can be worked out by hand. Each test
 * builds its own sequence, mostly through one helper that also keeps the pictures, and then plays,
 * steps and reads it in that order. Later tests cover the edges: no frames, rates of zero or less,
 * rounding at the end, and frames shared between clones.
 */
#include "sprites/RBGLImageSequence.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using RBGLSprites::RBGLImageSequence;

// At the default rate of 10 each frame lasts 0.1 s.
struct Frames {
  std::vector<fw::Ref<fw::Picture>> pictures;
  fw::Ref<RBGLImageSequence> sequence = fw::New<RBGLImageSequence>();
  explicit Frames(int count, double rate = 10.0) {
    sequence->FrameRate = rate;
    for (int i = 0; i < count; ++i) {
      pictures.push_back(fw::New<fw::Picture>(2, 2));
      sequence->AddFrame(pictures.back());
    }
  }
  // Finds the shown picture by identity, not by content, since the pictures are blank and alike in
  // size. Gives -1 when nothing matches, as with a sequence without frames.
  [[nodiscard]] int Shown() const {
    fw::Ref<fw::Picture> frame = sequence->CurrentFrame();
    for (size_t i = 0; i < pictures.size(); ++i)
      if (pictures[i] == frame) return static_cast<int>(i);
    return -1;
  }
};

TEST(RBGLImageSequence, NewSequenceDefaults) {
  RBGLImageSequence s;
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.FrameRate, 10.0);
  EXPECT_FALSE(s.AlwaysLoop);
  EXPECT_EQ(s.LoopStart(), 0);
  EXPECT_EQ(s.Duration(), 0.0);
  // Not playing, so the step must not count.
  s.Update(1.0);
  EXPECT_EQ(s.PlayTime(), 0.0);
}

TEST(RBGLImageSequence, ConstructorOptions) {
  RBGLImageSequence s({"AlwaysLoop", true, "FrameRate", 12.5});
  EXPECT_TRUE(s.AlwaysLoop);
  EXPECT_EQ(s.FrameRate, 12.5);
  // Play takes its mode from AlwaysLoop, unlike PlayOnce and PlayLooping, which name theirs.
  s.Play();
  EXPECT_TRUE(s.Looping());
}

TEST(RBGLImageSequence, PlayOnceStopsOnItsLastFrame) {
  Frames f(4);
  f.sequence->PlayOnce();
  f.sequence->Update(0.25);
  EXPECT_EQ(f.Shown(), 2);
  // 0.25 + 0.2 = 0.45 passes the end at 0.4. The play time is set to 0.001 s before the end, so
  // that the index, 3.99 cut to 3, stays on the last frame.
  f.sequence->Update(0.2);
  EXPECT_FALSE(f.sequence->IsPlaying());
  EXPECT_NEAR(f.sequence->PlayTime(), 0.399, 1e-12);
  EXPECT_EQ(f.Shown(), 3);
  f.sequence->Stop();
  EXPECT_EQ(f.Shown(), 3);

  // 3 / 12 = 0.25 s, so this step lands exactly on the end, which already counts as finished.
  Frames g(3, 12.0);
  g.sequence->PlayOnce();
  g.sequence->Update(0.25);
  EXPECT_FALSE(g.sequence->IsPlaying());
  EXPECT_EQ(g.Shown(), 2);
}

TEST(RBGLImageSequence, LoopWrapsToItsLoopStart) {
  Frames f(4);
  f.sequence->SetLoopStart(1);
  f.sequence->PlayLooping();
  // Frame 1 starts at 0.1 s. The overshoot is carried over: 0.45 - 0.4 + 0.1 = 0.15.
  f.sequence->Update(0.45);
  EXPECT_TRUE(f.sequence->IsPlaying());
  EXPECT_NEAR(f.sequence->PlayTime(), 0.15, 1e-12);
  EXPECT_EQ(f.Shown(), 1);

  Frames g(4);
  g.sequence->PlayLooping();
  g.sequence->Update(0.4 * 1.3);
  EXPECT_NEAR(g.sequence->PlayTime(), 0.4 * 0.3, 1e-12);
  // A step of several loops wraps as often as it needs.
  g.sequence->Update(10.05);
  EXPECT_TRUE(g.sequence->IsPlaying());
  // 0.12 + 10.05 = 10.17, and 25 loops of 0.4 s leave about 0.17.
  EXPECT_LT(g.sequence->PlayTime(), 0.4);
}

TEST(RBGLImageSequence, PlayingAgainNeitherRestartsNorChangesTheMode) {
  Frames f(4);
  f.sequence->PlayLooping();
  f.sequence->Update(0.15);
  // Ignored while a play is running: the loop mode and the 0.15 s both stay.
  f.sequence->PlayOnce();
  EXPECT_TRUE(f.sequence->Looping());
  EXPECT_NEAR(f.sequence->PlayTime(), 0.15, 1e-12);
}

TEST(RBGLImageSequence, LoopStartIsClampedToTheFrames) {
  Frames f(4);
  f.sequence->SetLoopStart(7);
  EXPECT_EQ(f.sequence->LoopStart(), 3);
  f.sequence->SetLoopStart(-2);
  EXPECT_EQ(f.sequence->LoopStart(), 0);
  RBGLImageSequence empty;
  empty.SetLoopStart(2);
  // Without frames the upper limit is -1, and it wins over the lower limit of 0.
  EXPECT_EQ(empty.LoopStart(), -1);
}

TEST(RBGLImageSequence, NothingToPlayEndsThePlayInsteadOfHanging) {
  // Each of these would loop for ever or index outside the frames.
  struct Case {
    int frames;
    double rate;
    bool loop;
    int shown;
  } cases[] = {
      {0, 10.0, true, -1}, {0, 10.0, false, -1}, {3, 0.0, true, 0},
      {3, 0.0, false, 0},  {3, -5.0, true, 0},   {1, 0.0, true, 0},
  };
  for (const Case& c : cases) {
    Frames f(c.frames, c.rate);
    if (c.loop) {
      f.sequence->PlayLooping();
    } else {
      f.sequence->PlayOnce();
    }
    f.sequence->Update(0.1);
    EXPECT_FALSE(f.sequence->IsPlaying()) << c.frames << " frames at " << c.rate;
    EXPECT_EQ(f.Shown(), c.shown) << c.frames << " frames at " << c.rate;
    // Even at a rate of 0 the first frame stays available; only a sequence without frames gives
    // nil.
    EXPECT_EQ(f.sequence->CurrentFrameOptions().IsNil(), c.frames == 0);
  }
}

TEST(RBGLImageSequence, PlayTimeJustShortOfTheEndShowsTheLastFrame) {
  // 3 x 0.4 is a hair above 1.2, so a step of 1.2 leaves the play running,
  // while 1.2 x 2.5 rounds to 3, one past the last frame.
  struct Case {
    bool loop;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    Frames f(3, 2.5);
    f.sequence->AlwaysLoop = c.loop;
    f.sequence->Play();
    f.sequence->Update(1.2);
    // Still playing, so frame 2 comes from limiting the index and not from the end of the play.
    EXPECT_TRUE(f.sequence->IsPlaying()) << c.loop;
    EXPECT_EQ(f.Shown(), 2) << c.loop;
    EXPECT_FALSE(f.sequence->CurrentFrameOptions().IsNil()) << c.loop;
  }
}

TEST(RBGLImageSequence, LoopStartGivenBeforeTheFramesWrapsToTheFirstFrame) {
  auto sequence = fw::New<RBGLImageSequence>(
      std::vector<fw::Variant>{"AlwaysLoop", true, "FrameRate", 4.0, "LoopStart", int64_t{2}});
  // The 2 was clamped against zero frames and is not remembered when frames arrive. The wrap below
  // must treat -1 as the first frame.
  ASSERT_EQ(sequence->LoopStart(), -1);
  std::vector<fw::Ref<fw::Picture>> pictures;
  for (int i = 0; i < 4; ++i) {
    pictures.push_back(fw::New<fw::Picture>(2, 2));
    sequence->AddFrame(pictures.back());
  }
  sequence->Play();
  sequence->Update(1.0);  // exactly one loop: no overshoot
  EXPECT_TRUE(sequence->IsPlaying());
  EXPECT_DOUBLE_EQ(sequence->PlayTime(), 0.0);
  EXPECT_EQ(sequence->CurrentFrame(), pictures[0]);
}

TEST(RBGLImageSequence, NegativePlayTimeIsOutOfBounds) {
  Frames f(2);
  f.sequence->PlayOnce();
  // Update accepts the negative step; the error comes when the frame is read. Unlike an index past
  // the end, one below 0 is not limited.
  f.sequence->Update(-0.5);
  EXPECT_THROW((void)f.sequence->CurrentFrame(), fw::OutOfBoundsException);
}

TEST(RBGLImageSequence, ClonesShareFramesButNotPlayState) {
  Frames f(2);
  f.sequence->AlwaysLoop = true;
  f.sequence->SetLoopStart(1);
  fw::Ref<RBGLImageSequence> clone = f.sequence->Clone();
  EXPECT_EQ(clone->Compare(f.sequence), 0);
  EXPECT_EQ(clone->LoopStart(), 1);
  EXPECT_TRUE(clone->AlwaysLoop);
  auto extra = fw::New<fw::Picture>(2, 2);
  clone->AddFrame(extra);
  // The frame added through the clone appears here too, because both hold the same list.
  EXPECT_EQ(f.sequence->FrameCount(), 3);
  clone->Play();
  EXPECT_TRUE(clone->IsPlaying());
  EXPECT_FALSE(f.sequence->IsPlaying());

  Frames other(2);
  EXPECT_EQ(other.sequence->Compare(f.sequence), -1);
  EXPECT_EQ(f.sequence->Compare(nullptr), 1);
  other.sequence->Copy(f.sequence);
  EXPECT_EQ(other.sequence->Compare(f.sequence), 0);
  EXPECT_THROW(other.sequence->Copy(nullptr), fw::NilObjectException);
}

TEST(RBGLImageSequence, DurationIsFramesOverRate) {
  Frames f(5, 10.0);
  EXPECT_DOUBLE_EQ(f.sequence->Duration(), 0.5);
}

}  // namespace
