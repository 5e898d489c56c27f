/*
 * Sets the mouse by hand, steps a screen by 1/60 s and checks where its cursor stands, when it
 * clicks and whether it counts as pressed. The cursor takes in the mouse during a step, so a test
 * changes the mouse first and steps afterwards. Two callbacks shared by the tests count the clicks
 * and record the pressed state at each step; a test that brings its own cursor counts on that one
 * instead.
 */
#include "game/combat/Cursor.h"
#include "game/play/Arm.h"
#include "game/screens/Pointer.h"

#include "../screens/ScreensFixture.h"

#include <gtest/gtest.h>

namespace {

class Cursors : public ScreensTest::ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    LoadScreens("<screen><name>extras</name></screen>");
    MakeSurface();
    // The corner lies off zero so that the offset shows: the mouse at 110, 220 gives the cursor
    // 100, 200, and at 0, 5 it gives -10, -15.
    surface->SetBounds(10, 20, 800, 600);
    screen = Veltane::Screens::LoadScreen("extras");
    surface->SetPage(screen);
    cursor = screen->Cursor();
    cursor->Click = [this] { ++clicks; };
    // Reads pressed from inside the callback, which shows that it is already up to date when
    // NextFrame runs.
    cursor->NextFrame = [this](double) { steps.push_back(cursor->pressed); };
  }

  void Step() { screen->Update(1.0 / 60); }

  fw::Ref<Veltane::VeltaneScreen> screen;
  fw::Ref<Veltane::Cursor> cursor;
  int clicks = 0;
  std::vector<bool> steps;
};

TEST_F(Cursors, FollowsTheMouseInsideTheCanvasUnclamped) {
  Mouse(110, 220, false);
  Step();
  EXPECT_DOUBLE_EQ(cursor->X, 100);
  EXPECT_DOUBLE_EQ(cursor->Y, 200);
  Mouse(0, 5, false);
  Step();
  EXPECT_DOUBLE_EQ(cursor->X, -10);
  EXPECT_DOUBLE_EQ(cursor->Y, -15);
}

TEST_F(Cursors, OneClickPerPressAndPressedWhileHeld) {
  Mouse(50, 50, true);
  Step();
  Step();
  Step();
  EXPECT_EQ(clicks, 1);
  Mouse(50, 50, false);
  Step();
  EXPECT_EQ(steps, (std::vector<bool>{true, true, true, false}));
  EXPECT_FALSE(cursor->pressed);
}

TEST_F(Cursors, AClickShorterThanAFrameIsSeenOnce) {
  // Down and up between two steps: the next step sees the press.
  Mouse(50, 50, true);
  Mouse(50, 50, false);
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(cursor->pressed);
  // The short press served one step only; in the next turn the button reads as up, which frees the
  // cursor to click again.
  NextTurn();
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(cursor->pressed);
  Mouse(50, 50, true);
  Step();
  EXPECT_EQ(clicks, 2);
}

TEST_F(Cursors, AStoppedStretchNeedsAnUpStepBeforeTheNextClick) {
  Mouse(50, 50, true);
  Step();
  ASSERT_EQ(clicks, 1);
  // Stepped again with the button still (or again) down: no new Click.
  screen->SetCursor(nullptr);
  screen->SetCursor(cursor);
  Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Cursors, ACursorAttachedWhileTheButtonIsHeldClicksOnItsFirstStep) {
  Mouse(50, 50, true);
  // A new cursor starts unpressed, so a button already held looks like a fresh press to it, unlike
  // to the cursor taken off and put back above.
  auto fresh = fw::New<Veltane::Pointer>();
  int freshClicks = 0;
  fresh->Click = [&freshClicks] { ++freshClicks; };
  screen->SetCursor(fresh);
  Step();
  EXPECT_EQ(freshClicks, 1);
}

TEST_F(Cursors, NoWindowNoStep) {
  auto loose = Veltane::Screens::LoadScreen("extras");
  auto c = loose->Cursor();
  int looseClicks = 0, looseSteps = 0;
  c->Click = [&] { ++looseClicks; };
  c->NextFrame = [&](double) { ++looseSteps; };
  // The mouse at 300 would give 290 under the surface's offset, so 7 shows any move.
  c->X = 7;
  Mouse(300, 300, true);
  loose->Update(1.0 / 60);
  EXPECT_EQ(looseClicks, 0);
  EXPECT_EQ(looseSteps, 0);
  EXPECT_DOUBLE_EQ(c->X, 7);
}

TEST_F(Cursors, PointerAndArmLooks) {
  auto pointer = fw::New<Veltane::Pointer>();
  EXPECT_EQ(pointer->Group(), 0);
  EXPECT_DOUBLE_EQ(pointer->Priority, 10);
  EXPECT_FALSE(pointer->Centered());
  EXPECT_DOUBLE_EQ(pointer->OffsetX(), -46);
  EXPECT_DOUBLE_EQ(pointer->OffsetY(), -30);
  screen->SetCursor(pointer);
  Step();
  EXPECT_DOUBLE_EQ(pointer->Orientation, -1.0);

  auto arm = fw::New<Veltane::Arm>();
  EXPECT_DOUBLE_EQ(arm->X, 736);
  EXPECT_DOUBLE_EQ(arm->Y, 552);
  EXPECT_EQ(arm->Group(), 0);
  EXPECT_FALSE(arm->Centered());
}

// A plain cursor of the game's kind: centred, group 2, on top.
class BareCursor final : public Veltane::Cursor {};

TEST_F(Cursors, CursorDefaults) {
  auto c = fw::New<BareCursor>();
  EXPECT_TRUE(c->Centered());
  EXPECT_EQ(c->Group(), 2);
  EXPECT_DOUBLE_EQ(c->Priority, 10);
  EXPECT_FALSE(c->pressed);
}

}  // namespace
