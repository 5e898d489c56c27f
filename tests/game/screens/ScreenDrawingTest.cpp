// Screens drawn for real: pictures behind and in front of the sprites, the
// loading bar and the game-over veil, read back from the GL frame.

#include "game/screens/GameOverScreen.h"
#include "game/screens/LoadingScreen.h"

#include "ScreensFixture.h"

#include "rbgl/RBGLPicture.h"
#include "sprites/private_sprite_timer.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "framework/system/Application.h"
#include "framework/system/Keyboard.h"
#include "framework/base/ScopeGuard.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>


#include <array>
#include <chrono>
#include <cstdlib>

namespace {

using RGBA = std::array<int, 4>;

class ScreenDrawing : public ScreensTest::ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    WritePicture("pictures/red.png", 100, 50, 0xFF0000);
    WritePicture("pictures/blue.png", 800, 600, 0x0000FF);
    WritePicture("pictures/bar.png", 200, 10, 0x00FF00);
    WritePicture("pictures/green.png", 800, 600, 0x00FF00);
    LoadScreens(R"(<screen><name>extras</name><backdrop path="pictures/blue.png"/>
                     <image path="pictures/red.png" x="0" y="0"/>
                     <image path="pictures/red.png" x="-0" y="100" foreground="true"/>
                     <button x="50" y="25"/><button x="50" y="125"/></screen>
                   <screen><name>loading</name><backdrop path="pictures/blue.png"/>
                     <loading-bar path="pictures/bar.png" x="300" y="400"/>
                     <file path="a.txt"/><file path="b.txt"/></screen>
                   <screen><name>game over</name></screen>
                   <screen><name>other</name><backdrop path="pictures/green.png"/></screen>
                   <screen><name>menu</name><backdrop path="pictures/blue.png"/>
                     <image path="pictures/red.png" x="0" y="300"/>
                     <button x="400" y="200"/><button x="400" y="260"/></screen>)");
    MakeSurface();
    window->Show();
    fw::Application::DoEvents(50);
  }

  RGBA Pixel(int x, int y) {
    surface->Refresh(true);
    const auto frame = surface->GetPicture()->ToPicture();
    const fw::Color c = frame->Pixel(x, y);
    return {c.Red(), c.Green(), c.Blue(), 255};
  }

  static ::testing::AssertionResult Near(const RGBA& a, const RGBA& b, int tolerance = 6) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(a[i] - b[i]) > tolerance) {
        return ::testing::AssertionFailure() << "got " << a[0] << "," << a[1] << "," << a[2] << " want " << b[0]
                                             << "," << b[1] << "," << b[2];
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ScreenDrawing, BackgroundPicturesLieUnderTheSpritesForegroundOnesOver) {
  auto screen = Veltane::Screens::LoadScreen("extras");
  screen->SetCursor(nullptr);
  surface->SetPage(screen);
  const RGBA button{0x30, 0x50, 0xA0, 255};
  EXPECT_TRUE(Near(Pixel(50, 25), button));           // the button over the background picture
  EXPECT_TRUE(Near(Pixel(95, 45), {255, 0, 0, 255}));  // the picture beside the button
  EXPECT_TRUE(Near(Pixel(50, 125), {255, 0, 0, 255}));  // the foreground picture over the button
  EXPECT_TRUE(Near(Pixel(400, 300), {0, 0, 255, 255}));
}

TEST_F(ScreenDrawing, APageSwitchFadesTheOldBackdropOutOverOneSecond) {
  surface->SetPage(Veltane::Screens::LoadScreen("extras"));
  auto other = Veltane::Screens::LoadScreen("other");
  surface->SetPage(other);
  EXPECT_TRUE(Near(Pixel(400, 300), {0, 0, 255, 255}));  // the old backdrop still whole
  other->Update(0.5);
  EXPECT_TRUE(Near(Pixel(400, 300), {0, 128, 128, 255}, 12));
  other->Update(0.6);
  EXPECT_TRUE(Near(Pixel(400, 300), {0, 255, 0, 255}));
  // A fade the page starts itself (a level's new backdrop) runs out alike.
  other->FadeBackground(Veltane::LoadPicture("pictures/blue.png"));
  EXPECT_TRUE(Near(Pixel(400, 300), {0, 0, 255, 255}));
  other->Update(1.1);
  EXPECT_TRUE(Near(Pixel(400, 300), {0, 255, 0, 255}));
}

TEST_F(ScreenDrawing, TheLoadingBarGrowsFromTheLeft) {
  // Each file takes longer than a frame's share of loading time.
  double now = 0;
  fw::System::SetClock([&] { return now += 60000; });
  const fw::ScopeExit clock([] { fw::System::SetClock(nullptr); });
  auto loading = Veltane::Screens::LoadScreen("loading");
  surface->SetPage(loading);
  EXPECT_TRUE(Near(Pixel(305, 405), {0, 0, 255, 255}));
  loading->Update(1.0 / 60);
  EXPECT_TRUE(Near(Pixel(305, 405), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(Pixel(395, 405), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(Pixel(405, 405), {0, 0, 255, 255}));
}

// A bar whose share of files is not a whole number of columns covers the
// columns a quad of that exact width would (those whose centres it reaches),
// drawn texel for texel.
TEST_F(ScreenDrawing, ALoadingBarOfFractionalWidthCoversTheColumnsItsWidthReaches) {
  double now = 0;
  fw::System::SetClock([&] { return now += 60000; });
  const fw::ScopeExit clock([] { fw::System::SetClock(nullptr); });
  LoadScreens(R"(<screen><name>loading</name><backdrop path="pictures/blue.png"/>
                   <loading-bar path="pictures/bar.png" x="300" y="400"/>
                   <file path="a.txt"/><file path="b.txt"/><file path="c.txt"/></screen>)");
  auto loading = Veltane::Screens::LoadScreen("loading");
  surface->SetPage(loading);
  // 200 columns: a third is 66.7 (columns 300-366), two thirds 133.3 (300-432).
  for (const int lastColumn : {366, 432}) {
    loading->Update(1.0 / 60);
    EXPECT_TRUE(Near(Pixel(lastColumn, 405), {0, 255, 0, 255}, 0)) << lastColumn;
    EXPECT_TRUE(Near(Pixel(lastColumn + 1, 405), {0, 0, 255, 255}, 0)) << lastColumn;
  }
}

TEST_F(ScreenDrawing, TheGameOverVeilDarkensByItsOpacity) {
  auto page = Veltane::Screens::LoadScreen("extras");
  surface->SetPage(page);
  auto over = Veltane::Screens::LoadScreen("game over").Cast<Veltane::GameOverScreen>();
  over->Score = fw::New<Veltane::Score>();
  page->AddView(over);
  over->RunTime = 1.0;  // opacity 0.5: black at 0.375 over the blue backdrop
  const RGBA veiled = Pixel(700, 550);
  EXPECT_NEAR(veiled[2], 255 * 0.625, 6);
  over->RunTime = 3.0;  // full: black at 0.75
  EXPECT_NEAR(Pixel(700, 550)[2], 255 * 0.25, 6);
}

// Frames are drawn and shown only when something on the screen changed:
// an idle menu costs its frame steps and nothing more, while anything that
// moves is shown on every step.
TEST_F(ScreenDrawing, AnIdleMenuShowsNoFramesAfterItsFirstAndAMovingSpriteEveryFrame) {
  auto menu = Veltane::Screens::LoadScreen("menu");
  surface->SetPage(menu);
  // The frame clock is stepped by hand, 60 steps a second.
  menu->Stop();
  auto steps = [&](int count) {
    for (int i = 0; i < count; ++i) {
      menu->Update(1.0 / 60.0);
      NextTurn();
    }
    return surface->FramesShown();
  };
  // The pointer, attached by the first step, takes its turn on the second.
  const uint64_t first = steps(2);
  EXPECT_GE(first, 1u);
  EXPECT_EQ(steps(120), first) << "two seconds of an idle menu";

  // The pointer follows the mouse: each step it moves shows a frame.
  Mouse(600, 500, false);
  EXPECT_EQ(steps(1), first + 1);
  EXPECT_EQ(steps(30), first + 1);

  auto moving = menu->NewSprite(Veltane::LoadPicture("pictures/red.png"), 0, 500);
  RBGLSprites::RBGLSprite* raw = moving.get();
  moving->NextFrame = [raw](double) { raw->X = raw->X + 1.0; };
  EXPECT_EQ(steps(60), first + 61);
  // What was shown is the sprite where it stands now.
  EXPECT_TRUE(Near(Pixel(60 + 50, 520), {255, 0, 0, 255}));

  // Gone, it is shown gone, once.
  moving->Close();
  const uint64_t before = surface->FramesShown();
  EXPECT_EQ(steps(30), before + 1);
}

// Left alone, the menu sleeps: over two seconds of real time its frame
// clock wakes a few times a second at most and shows nothing. The pointer's
// move wakes it at once, and a sprite that animates on it keeps it stepping
// at every frame, so the animation runs at its own rate.
TEST_F(ScreenDrawing, AnIdleMenuSleepsUntilInputOrAnimationWakesIt) {
  using RBGLSprites::private_sprite_timerTestPeer;
  auto menu = Veltane::Screens::LoadScreen("menu");
  surface->SetPage(menu);
  ASSERT_TRUE(menu->IdleWhenStill);
  // The fade from the last page's backdrop takes a second of frame time.
  ASSERT_TRUE(fw::Application::RunUntil([&] { return menu->Sleeping(); }, 20000));

  // Two seconds of the loop's own waiting, with nothing of this test waking
  // it. The display is shared with the tests running beside this one: a
  // pointer another of them moves over this window is real input, and wakes
  // the menu as it should. A span in which any input came is not a span of
  // idleness; the next one is measured instead.
  auto idle = [](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
      fw::Application::DoEvents(
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
  };
  int inputs = 0;
  const int listener = fw::Keyboard::AddInputListener([&inputs] { ++inputs; });
  const fw::ScopeExit stopListening([listener] { fw::Keyboard::RemoveInputListener(listener); });
  uint64_t frames = 0;
  bool measured = false;
  for (int span = 0; span < 10 && !measured; ++span) {
    ASSERT_TRUE(fw::Application::RunUntil([&] { return menu->Sleeping(); }, 20000));
    inputs = 0;
    frames = surface->FramesShown();
    const uint64_t firings = private_sprite_timerTestPeer::private_firings();
    idle(std::chrono::milliseconds(2000));
    if (inputs > 0) continue;
    measured = true;
    EXPECT_EQ(surface->FramesShown(), frames) << "frames shown by an idle menu";
    EXPECT_LE(private_sprite_timerTestPeer::private_firings() - firings, 10u)
        << "frame clock wake-ups in 2 s of an idle menu";
    EXPECT_TRUE(menu->Sleeping());
  }
  ASSERT_TRUE(measured) << "input from elsewhere came in every span";

  // The pointer follows the mouse the moment it moves.
  Mouse(600, 500, false);
  EXPECT_FALSE(menu->Sleeping());
  EXPECT_TRUE(fw::Application::RunUntil([&] { return surface->FramesShown() > frames; }, 20000));
  ASSERT_TRUE(fw::Application::RunUntil([&] { return menu->Sleeping(); }, 20000));

  // A second of animation: a sleeping menu would take half a minute for it.
  auto moving = menu->NewSprite(Veltane::LoadPicture("pictures/red.png"), 0, 500);
  moving->Animate(1.0, {"X", 400.0});
  EXPECT_TRUE(fw::Application::RunUntil([&] { return moving->AnimationCount() == 0; }, 20000));
  EXPECT_DOUBLE_EQ(moving->X, 400.0);
}

}  // namespace
