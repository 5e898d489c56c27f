/*
 * Checks one sprite at a time, calling its Update by hand with chosen step lengths, so that
 * timers, image sequences, offsets, collision groups and the link to a view can be tested without
 * a frame clock. Tests that need a step to do something use Attached, because a sprite without a
 * view skips its step. The view is never stepped here; it only makes the sprite count as attached.
 * Within a step the timers run before NextFrame, which several tests read from the order of the
 * log.
 */
#include "tests/sprites/SpritesTestPeers.h"
#include "sprites/RBGLSprite.h"

#include "sprites/RBGLSpriteView.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RBGLSprites;

// The sprite holds its view weakly, so the reference kept here is what keeps the sprite attached
// for the length of a test.
struct Attached {
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(800, 600);
  fw::Ref<RBGLSprite> sprite = fw::New<RBGLSprite>();
  std::vector<std::string> log;
  Attached() { view->Attach(sprite); }
};

TEST(RBGLSprite, NewSpriteDefaults) {
  auto s = fw::New<RBGLSprite>();
  EXPECT_TRUE(s->View().IsNil());
  EXPECT_TRUE(s->Image().IsNil());
  EXPECT_EQ(s->Opacity, 1.0);
  EXPECT_EQ(s->ScaleX, 1.0);
  EXPECT_EQ(s->Group(), 0);
  EXPECT_TRUE(s->Sequence().IsNil());
  // An event counts as implemented once a handler is assigned to it; an unknown name answers false
  // instead of throwing.
  EXPECT_FALSE(s->IsEventImplemented("Action"));
  s->Action = [](const fw::Variant&) { return true; };
  EXPECT_TRUE(s->IsEventImplemented("Action"));
  EXPECT_FALSE(s->IsEventImplemented("Bogus"));
}

TEST(RBGLSprite, DetachedSpriteDoesNothingInItsStep) {
  auto s = fw::New<RBGLSprite>();
  int events = 0;
  s->Action = [&](const fw::Variant&) { return ++events, true; };
  s->NextFrame = [&](double) { ++events; };
  // A period of 0 is due at the first step, so a count of 0 events shows that the step was skipped
  // and not that the timer was still waiting.
  s->SetTimer(0.0, 1);
  s->Update(1.0);
  EXPECT_EQ(events, 0);
}

TEST(RBGLSprite, TimerRestartsWithoutTheOvershoot) {
  Attached a;
  std::vector<int> firedAt;
  int frame = 0;
  a.sprite->Action = [&](const fw::Variant&) {
    firedAt.push_back(frame);
    return true;
  };
  // The countdown runs 0.5, 0.3, 0.1, -0.1 and fires in frame 3, then starts again from the full
  // 0.5 and fires in frame 6. Carrying the -0.1 over would make the second period about 0.4 and
  // could fire it a frame early.
  a.sprite->SetTimer(0.5, "t");
  for (frame = 1; frame <= 6; ++frame) a.sprite->Update(0.2);
  EXPECT_EQ(firedAt, (std::vector<int>{3, 6}));
}

TEST(RBGLSprite, UnhandledTimerFiresOnceAndGoes) {
  Attached a;
  // No Action is assigned, so nothing returns true to have the timer restarted, and it is dropped
  // after firing.
  a.sprite->SetTimer(0.0, 1);
  a.sprite->Update(0.1);
  EXPECT_EQ(a.sprite->TimerCount(), 0);
}

TEST(RBGLSprite, TimersFireNewestFirstAndClearTimersEndsTheWalk) {
  Attached a;
  a.sprite->Action = [&](const fw::Variant& tag) {
    a.log.push_back(tag.StringValue());
    if (tag.StringValue() == "T3") {
      // T2 and T1 are due in this step as well, but clearing the list here ends the walk before it
      // reaches them.
      a.sprite->ClearTimers();
      a.sprite->SetTimer(1.0, "late");
    }
    return true;
  };
  a.sprite->NextFrame = [&](double) { a.log.push_back("NextFrame"); };
  a.sprite->SetTimer(0.1, "T1");
  a.sprite->SetTimer(0.1, "T2");
  a.sprite->SetTimer(0.1, "T3");
  a.sprite->Update(0.1);
  EXPECT_EQ(a.log, (std::vector<std::string>{"T3", "NextFrame"}));
  EXPECT_EQ(a.sprite->TimerCount(), 1);
  // The timer set after ClearTimers keeps its whole period.
  a.sprite->Update(0.9);
  // The third entry is this step's NextFrame; "late" still has 0.1 to go.
  EXPECT_EQ(a.log.size(), 3u);
  a.sprite->Update(0.1);
  EXPECT_EQ(a.log.back(), "NextFrame");
  EXPECT_EQ(a.log[a.log.size() - 2], "late");
}

TEST(RBGLSprite, CloseInATimerStillEndsWithNextFrame) {
  Attached a;
  // Returning true asks for a restart, yet no timer is left once Close has run, and the step still
  // goes on to NextFrame.
  a.sprite->Action = [&](const fw::Variant&) {
    a.sprite->Close();
    return true;
  };
  a.sprite->NextFrame = [&](double) { a.log.push_back("NextFrame"); };
  a.sprite->SetTimer(0.0, 0);
  a.sprite->Update(0.1);
  EXPECT_TRUE(a.sprite->View().IsNil());
  EXPECT_EQ(a.sprite->TimerCount(), 0);
  EXPECT_EQ(a.log, (std::vector<std::string>{"NextFrame"}));
}

// Each frame gets its own shade of red, so sequences built from distant shades differ under
// Compare. Frames are also appended to the caller's list: after two sequences of 2 frames,
// pictures[2] is the first frame of the second one.
fw::Ref<RBGLImageSequence> Sequence(std::vector<fw::Ref<fw::Picture>>& pictures, int frames, int shade) {
  auto s = fw::New<RBGLImageSequence>();
  for (int i = 0; i < frames; ++i) {
    auto p = fw::New<fw::Picture>(4, 4);
    p->Graphics()->SetForeColor(fw::Color::RGB(static_cast<uint8_t>(shade + i), 0, 0));
    p->Graphics()->FillRectangle(0, 0, 4, 4);
    pictures.push_back(p);
    s->AddFrame(p);
  }
  return s;
}

TEST(RBGLSprite, QueuedSequencesPlayOneAfterAnother) {
  Attached a;
  std::vector<fw::Ref<fw::Picture>> pics;
  fw::Ref<RBGLImageSequence> first = Sequence(pics, 2, 10);
  fw::Ref<RBGLImageSequence> second = Sequence(pics, 2, 50);
  a.sprite->QueueSequence(first);
  EXPECT_TRUE(a.sprite->Sequence()->IsPlaying());
  EXPECT_EQ(a.sprite->Sequence()->Compare(first), 0);
  // The sprite plays an equal copy, not the object that was queued.
  EXPECT_NE(a.sprite->Sequence().get(), first.get());
  a.sprite->QueueSequence(second);
  EXPECT_EQ(a.sprite->QueuedSequenceCount(), 1);

  a.sprite->Update(0.05);  // frame 0 of the first
  EXPECT_EQ(a.sprite->Image(), pics[0]);
  a.sprite->Update(0.1);  // frame 1
  EXPECT_EQ(a.sprite->Image(), pics[1]);
  a.sprite->Update(0.1);  // the first ends on its last frame
  // The step that ends the first sequence does not yet start the second; the queue is only taken
  // up in the next step.
  EXPECT_FALSE(a.sprite->Sequence()->IsPlaying());
  EXPECT_EQ(a.sprite->Image(), pics[1]);
  a.sprite->Update(0.05);  // the second starts and is advanced in the same step
  EXPECT_EQ(a.sprite->Sequence()->Compare(second), 0);
  EXPECT_EQ(a.sprite->Image(), pics[2]);
  EXPECT_EQ(a.sprite->QueuedSequenceCount(), 0);
}

TEST(RBGLSprite, ClearSequencesKeepsTheLastFrame) {
  Attached a;
  std::vector<fw::Ref<fw::Picture>> pics;
  a.sprite->QueueSequence(Sequence(pics, 3, 10));
  a.sprite->QueueSequence(Sequence(pics, 3, 50));
  a.sprite->Update(0.15);
  a.sprite->ClearSequences();
  EXPECT_FALSE(a.sprite->Sequence()->IsPlaying());
  EXPECT_EQ(a.sprite->QueuedSequenceCount(), 0);
  a.sprite->Update(0.15);
  EXPECT_EQ(a.sprite->Image(), pics[1]);
  // Queueing nil throws, whereas SetSequence ignores it.
  EXPECT_THROW(a.sprite->QueueSequence(nullptr), fw::NilObjectException);
}

TEST(RBGLSprite, SettingTheSequence) {
  Attached a;
  std::vector<fw::Ref<fw::Picture>> pics;
  fw::Ref<RBGLImageSequence> walk = Sequence(pics, 3, 10);
  a.sprite->QueueSequence(walk);
  a.sprite->Update(0.15);
  // Kept so that the check below can tell the very same object from an equal copy.
  fw::Ref<RBGLImageSequence> current = a.sprite->Sequence();
  // A clone of the playing sequence changes nothing.
  a.sprite->SetSequence(walk->Clone());
  EXPECT_EQ(a.sprite->Sequence().get(), current.get());
  EXPECT_TRUE(current->IsPlaying());
  // Another sequence replaces it, stopped until someone plays it.
  fw::Ref<RBGLImageSequence> run = Sequence(pics, 3, 50);
  a.sprite->SetSequence(run);
  EXPECT_EQ(a.sprite->Sequence()->Compare(run), 0);
  EXPECT_FALSE(a.sprite->Sequence()->IsPlaying());
  a.sprite->Update(0.15);
  // A stopped sequence does not touch the image, so the picture from the walk stays.
  EXPECT_EQ(a.sprite->Image(), pics[1]);
  a.sprite->SetSequence(nullptr);
  EXPECT_EQ(a.sprite->Sequence()->Compare(run), 0);
}

TEST(RBGLSprite, EmptySequenceNeverHangsTheStep) {
  Attached a;
  auto empty = fw::New<RBGLImageSequence>();
  // An endless loop without frames has nothing to use up the step's time, so the step has to stop
  // the sequence instead of going round again.
  empty->AlwaysLoop = true;
  a.sprite->QueueSequence(empty);
  a.sprite->Update(0.1);
  EXPECT_FALSE(a.sprite->Sequence()->IsPlaying());
  EXPECT_TRUE(a.sprite->Image().IsNil());
}

TEST(RBGLSprite, ImageWithTheSamePixelsChangesNothing) {
  auto s = fw::New<RBGLSprite>();
  s->SetCentered(true);
  EXPECT_EQ(s->OffsetX(), 0.0);
  auto p = fw::New<fw::Picture>(30, 40);
  s->SetImage(p);
  EXPECT_EQ(s->Width(), 30);
  // Centring takes half the image size: -30 / 2 and -40 / 2. Without an image the offset was 0.
  EXPECT_EQ(s->OffsetX(), -15.0);
  EXPECT_EQ(s->OffsetY(), -20.0);
  fw::Ref<RBGL::RBGLPicture> held = RBGLSprites::RBGLSpriteTestPeer::private_image(*s);
  // An offset set by hand switches centring off, which is why the 5 survives the removal of the
  // image below.
  s->SetOffsetX(5);
  EXPECT_FALSE(s->Centered());
  s->SetImage(p);
  EXPECT_EQ(RBGLSprites::RBGLSpriteTestPeer::private_image(*s).get(), held.get());
  s->SetImage(nullptr);
  EXPECT_EQ(s->Width(), 0);
  EXPECT_EQ(s->OffsetX(), 5.0);
}

// Group 0 collides with nothing, a positive group not with itself, and a negative group with every
// group but 0, its own included. The rule must give the same answer from both sides.
TEST(RBGLSprite, CollisionGroupsRule) {
  struct Case {
    int64_t a;
    int64_t b;
    bool collide;
  } cases[] = {{3, 3, false}, {3, 4, true}, {-1, -1, true}, {-1, -2, true},
               {-1, 5, true}, {0, 5, false}, {5, 0, false}, {-3, 0, false}};
  for (const Case& c : cases) {
    auto a = fw::New<RBGLSprite>();
    auto b = fw::New<RBGLSprite>();
    a->SetGroup(c.a);
    b->SetGroup(c.b);
    EXPECT_EQ(a->CanCollideWith(b), c.collide) << c.a << " " << c.b;
    EXPECT_EQ(b->CanCollideWith(a), c.collide) << c.b << " " << c.a;
  }
}

TEST(RBGLSprite, ViewIsWeakAndScreenPositionFollowsTheScroll) {
  auto s = fw::New<RBGLSprite>();
  s->X = 150;
  {
    auto view = fw::New<RBGLSpriteView>(800, 600);
    view->ScrollX = 100;
    s->SetView(view);
    EXPECT_EQ(view->SpriteCount(), 1);
    EXPECT_EQ(s->ScreenX(), 50);
    // Setting the screen position writes X back through the scroll: 60 + 100 = 160.
    s->SetScreenX(60);
    EXPECT_EQ(s->X, 160);
  }
  // The view went with the block's only reference, so the sprite reads as detached and its screen
  // position is plain X.
  EXPECT_TRUE(s->View().IsNil());
  EXPECT_EQ(s->ScreenX(), 160);
  // A view made since, perhaps where the old one stood, is not the sprite's
  // until it is set.
  auto other = fw::New<RBGLSpriteView>(800, 600);
  other->ScrollX = 100;
  EXPECT_EQ(s->ScreenX(), 160);
  s->SetView(other);
  EXPECT_EQ(other->SpriteCount(), 1);
  EXPECT_EQ(s->ScreenX(), 60);
}

}  // namespace
