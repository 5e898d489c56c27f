// Property animations and placement of sprites, stepped by hand.

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLException.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace RBGLSprites;

// The sprite is attached before each test because a detached one does not animate, as the end of
// QueuedAnimationsFollowOneAnother shows.
class SpriteAnimation : public ::testing::Test {
 protected:
  void SetUp() override { view->Attach(sprite); }
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(100, 100);
  fw::Ref<RBGLSprite> sprite = fw::New<RBGLSprite>();
};

// Each step covers dt / time left of the distance still to go. With dt 0.25 the second step is
// 0.25 / 0.75 of 75, again 25. With dt 0.3 only 0.1 s is left for the fourth step, so it covers
// the whole rest and stops at 100.
TEST_F(SpriteAnimation, EachFrameTakesItsShareOfTheRemainingDistance) {
  struct Case {
    const char* name;
    double dt;
    std::vector<double> xs;
  } cases[] = {
      {"even steps", 0.25, {25, 50, 75, 100}},
      {"last step is the time left", 0.3, {30, 60, 90, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sprite->X = 0;
    sprite->Animate(1.0, {"X", 100.0});
    for (size_t k = 0; k < c.xs.size(); ++k) {
      sprite->Update(c.dt);
      EXPECT_NEAR(sprite->X, c.xs[k], 1e-9) << k;
      // The animation is dropped in the same Update that reaches the target, not one step later.
      EXPECT_EQ(sprite->AnimationCount(), k + 1 < c.xs.size() ? 1 : 0) << k;
    }
  }
  // Moved by hand on the way: the animation carries on from there, on time.
  sprite->X = 0;
  sprite->Animate(1.0, {"X", 100.0});
  sprite->Update(0.25);
  sprite->Update(0.25);
  // Half the time is left and the distance is 100 again, so the next step covers 0.25 / 0.5 of it
  // and gives 50.
  sprite->X = 0;
  sprite->Update(0.25);
  EXPECT_NEAR(sprite->X, 50, 1e-9);
  sprite->Update(0.25);
  EXPECT_NEAR(sprite->X, 100, 1e-9);
  // A duration of 0 lands in the next frame.
  sprite->Animate(0, {"Y", 7.0});
  sprite->Update(0.01);
  EXPECT_EQ(sprite->Y, 7);
  EXPECT_EQ(sprite->AnimationCount(), 0);
}

TEST_F(SpriteAnimation, NewerAnimationTakesOverItsNames) {
  sprite->Animate(1, {"X", 100.0});
  // Takes X from the first animation, which stays in the list without a name to move until its own
  // second is over. Y gets half its way in that time: 5.
  sprite->Animate(2, {"X", 0.0, "Y", 10.0});
  sprite->Update(1.0);
  EXPECT_EQ(sprite->X, 0);
  EXPECT_NEAR(sprite->Y, 5, 1e-9);
  EXPECT_EQ(sprite->AnimationCount(), 1);  // the first ended, having moved nothing

  // The older fade keeps its "Close" after a fade-in takes over the opacity.
  sprite->ClearAnimations();
  sprite->Opacity = 1;
  // The two names part here: the fade-in owns Opacity and ends after 1 s, while "Close" stays with
  // the older fade and detaches the sprite at 2 s.
  sprite->FadeOut(2, true);
  sprite->FadeIn(1);
  sprite->Update(1);
  EXPECT_EQ(sprite->Opacity, 1);
  EXPECT_EQ(sprite->View(), view);
  sprite->Update(1);
  EXPECT_TRUE(sprite->View().IsNil());

  // A newer fade-out without "Close" takes the "Close" away.
  view->Attach(sprite);
  sprite->FadeOut(2, true);
  sprite->FadeOut(1, false);
  sprite->Update(1);
  // Runs past the 2 s at which the older fade would have closed the sprite.
  sprite->Update(1);
  EXPECT_EQ(sprite->View(), view);
  EXPECT_EQ(sprite->Opacity, 0);
}

TEST_F(SpriteAnimation, ClosingAnimationSkipsNextFrame) {
  int frames = 0;
  sprite->NextFrame = [&](double) { ++frames; };
  // Five seconds is far beyond this test, so the timer can only go because closing the sprite
  // clears it.
  sprite->SetTimer(5, fw::Variant(1));
  sprite->FadeOut(0.5, true);
  sprite->Update(0.25);
  EXPECT_EQ(frames, 1);
  // Animations run before NextFrame within an Update. This step ends the fade and closes the
  // sprite, so the callback is not reached and the count stays at 1.
  sprite->Update(0.25);
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(sprite->View().IsNil());
  EXPECT_EQ(sprite->TimerCount(), 0);
  EXPECT_EQ(sprite->Opacity, 0);
}

TEST_F(SpriteAnimation, QueuedAnimationsFollowOneAnother) {
  sprite->QueueAnimation(1, {"X", 10.0});  // nothing runs: begins at once
  EXPECT_EQ(sprite->AnimationCount(), 1);
  sprite->QueueAnimation(1, {"Y", 10.0});
  // Waiting in the queue, this one does not take X from the first animation, which still reaches
  // 10. A second Animate on X would have taken it over at once.
  sprite->QueueAnimation(1, {"X", 0.0});
  EXPECT_EQ(sprite->QueuedAnimationCount(), 2);
  // The time of a step is not passed on to the next animation in the queue, so Y is still 0 here.
  sprite->Update(1);
  EXPECT_EQ(sprite->X, 10);
  EXPECT_EQ(sprite->Y, 0);
  sprite->Update(0.5);  // the second begins in the step after the first ended
  EXPECT_NEAR(sprite->Y, 5, 1e-9);
  sprite->Update(0.5);
  sprite->Update(1);
  EXPECT_EQ(sprite->Y, 10);
  EXPECT_EQ(sprite->X, 0);
  EXPECT_EQ(sprite->QueuedAnimationCount(), 0);

  // Detached, nothing moves.
  sprite->Animate(1, {"X", 50.0});
  view->Remove(sprite);
  sprite->Update(1);
  EXPECT_EQ(sprite->X, 0);
}

TEST_F(SpriteAnimation, ScaleOffsetsAndTint) {
  sprite->ScaleX = -2;
  sprite->ScaleY = 2;
  // "Scale" animates the size and keeps each axis's sign, so a mirrored sprite stays mirrored: -2
  // becomes -4.
  sprite->Animate(1, {"Scale", 4.0});
  sprite->Update(1);
  EXPECT_NEAR(sprite->ScaleX, -4, 1e-9);
  EXPECT_NEAR(sprite->ScaleY, 4, 1e-9);
  // An axis at 0 stays at 0, although the animation aims for 1.
  sprite->ScaleX = 0;
  sprite->Animate(1, {"Scale", 1.0});
  sprite->Update(1);
  EXPECT_EQ(sprite->ScaleX, 0);

  sprite->SetCentered(true);
  // Animating an offset ends centred mode, just as setting one does.
  sprite->Animate(1, {"OffsetX", 3.0});
  sprite->Update(1);
  EXPECT_FALSE(sprite->Centered());
  EXPECT_EQ(sprite->OffsetX(), 3);

  sprite->Animate(1, {"Tint", fw::Color::RGB(255, 0, 0)});
  sprite->Update(0.5);
  const RBGL::RBGLColor half = sprite->Tint();
  EXPECT_EQ(half.Red(), 255);
  // Green falls from 255 to 0, so half way is 127.5 and the tolerance allows either rounding. Red
  // and alpha start and end at 255.
  EXPECT_NEAR(half.Green(), 127, 1);
  EXPECT_EQ(half.Alpha(), 255);
  sprite->Update(0.5);
  EXPECT_EQ(sprite->Tint(), RBGL::RBGLColor(255, 0, 0, 255));

  // The list must be names followed by values. A lone number is refused, and no half-made
  // animation is left behind.
  EXPECT_THROW(sprite->Animate(1, {fw::Variant(5)}), RBGL::RBGLException);
  EXPECT_EQ(sprite->AnimationCount(), 0);
}

TEST(SpritePlacement, RelativePositionsDirectionsAndOrientation) {
  const double pi = std::acos(-1.0);
  auto a = fw::New<RBGLSprite>();
  auto b = fw::New<RBGLSprite>();
  b->X = 10, b->Y = 20, b->Orientation = 0.7;
  a->SetPosition(3, -4, b);
  fw::Ref<RBGLVector2D> p = a->GetPosition(b);
  EXPECT_NEAR(p->X, 3, 1e-9);
  EXPECT_NEAR(p->Y, -4, 1e-9);

  // Pins the signs of three calls: direction (1, 0) stores a quarter turn, GetDirection then reads
  // (-1, 0), and MoveUp goes towards +x.
  a->SetDirection(1, 0);
  EXPECT_NEAR(a->Orientation, pi / 2, 1e-12);
  fw::Ref<RBGLVector2D> d = a->GetDirection();
  EXPECT_NEAR(d->X, -1, 1e-12);
  EXPECT_NEAR(d->Y, 0, 1e-12);
  const double x0 = a->X;
  a->MoveUp(10);
  EXPECT_NEAR(a->X, x0 + 10, 1e-9);

  a->SetOrientation(1.0, b);
  // The 0.7 of b comes off twice, giving -0.4, so a relative orientation does not read back as it
  // was set.
  EXPECT_NEAR(a->GetOrientation(b, false), 1.0 - 2 * 0.7, 1e-12);
  a->Orientation = -1;
  // True brings the angle into one full turn from 0: -1 + 2 pi = 5.283, and below 7 - 2 pi =
  // 0.717.
  EXPECT_NEAR(a->GetOrientation(true), 5.28318531, 1e-9);
  a->Orientation = 7;
  EXPECT_NEAR(a->GetOrientation(true), 0.71681469, 1e-9);

  a->ScaleX = -2, a->ScaleY = 2;
  EXPECT_NEAR(a->Scale(), 2, 1e-12);
  // Flipping is held in the sign of each scale. SetScale changes the size only, and
  // SetFlipX(false) then makes ScaleX positive.
  a->SetScale(3);
  EXPECT_EQ(a->ScaleX, -3);
  EXPECT_EQ(a->ScaleY, 3);
  a->SetFlipX(false);
  EXPECT_EQ(a->ScaleX, 3);
  EXPECT_TRUE((a->SetFlipY(true), a->FlipY()));
  EXPECT_EQ(a->ScaleY, -3);

  auto view = fw::New<RBGLSpriteView>(10, 10);
  view->ScrollX = 100;
  view->Attach(a);
  a->X = 150;
  // Screen position is the sprite's position less the view's scroll: 150 - 100 = 50, and back 60 +
  // 100 = 160.
  EXPECT_EQ(a->ScreenX(), 50);
  a->SetScreenX(60);
  EXPECT_EQ(a->X, 160);

  EXPECT_THROW(a->SetPosition(fw::Ref<RBGLVector2D>(), nullptr), fw::NilObjectException);
}

TEST(SpritePlacement, CenteredIsAModeUntilAnOffsetIsSet) {
  auto s = fw::New<RBGLSprite>();
  s->SetCentered(true);
  EXPECT_EQ(s->OffsetX(), 0);
  s->SetImage(fw::New<fw::Picture>(10, 6));
  // Centred offsets follow the image: minus half of 10 by 6.
  EXPECT_EQ(s->OffsetX(), -5);
  EXPECT_EQ(s->OffsetY(), -3);
  // Leaving centred mode freezes the other offset at its current -3. The 20 by 20 image below
  // would otherwise give -10.
  s->SetOffsetX(5);
  EXPECT_FALSE(s->Centered());
  EXPECT_EQ(s->OffsetY(), -3);
  s->SetImage(fw::New<fw::Picture>(20, 20));
  EXPECT_EQ(s->OffsetX(), 5);
  EXPECT_EQ(s->OffsetY(), -3);
}

}  // namespace
