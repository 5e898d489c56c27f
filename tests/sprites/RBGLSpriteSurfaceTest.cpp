// The stand-alone sprite surface: its events, tiles and runs.

#include "tests/common/CountingAllocator.h"
#include "tests/rbgl/RBGLTestPeers.h"
#include "tests/sprites/SpritesTestPeers.h"
#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteSurface.h"
#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLGraphics.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/system/Timer.h"
#include "framework/controls/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace RBGLSprites;

class Surface : public ::testing::Test {
 protected:
  void SetUp() override {
    window = fw::New<fw::Window>();
    window->SetSize(300, 200);
    surface = fw::New<RBGLSpriteSurface>(window);
    surface->SetBounds(0, 0, 100, 50);
    surface->Open = [this] { ++opened; };
    surface->RaiseOpen();
  }
  void TearDown() override { surface->Stop(); }
  fw::Ref<fw::Window> window;
  fw::Ref<RBGLSpriteSurface> surface;
  int opened = 0;
};

TEST_F(Surface, OpensWithABlackClearColourAndAMainSpriteView) {
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(RBGL::RBGLCanvasTestPeer::private_context(*surface)->ClearColor(), RBGL::RBGLColor(0, 0, 0, 255));
  EXPECT_TRUE(RBGLSprites::RBGLSpriteViewTestPeer::private_is_main_view(*surface->View()));
  EXPECT_EQ(surface->View()->Surface(), surface);
  surface->SetDepth(8);
  EXPECT_EQ(surface->Depth(), 32);
  fw::Ref<RBGLSprite> s = surface->NewSprite(fw::New<fw::Picture>(4, 4), 3, 4);
  EXPECT_EQ(s->View(), surface->View());
  EXPECT_EQ(s->X, 3);
  EXPECT_EQ(surface->SpriteCount(), 1);
  // The backdrop is the control's.
  auto backdrop = fw::New<fw::Picture>(4, 4);
  surface->View()->SetBackdrop(backdrop);
  EXPECT_EQ(surface->fw::Canvas::Backdrop(), backdrop);
}

TEST_F(Surface, ViewNotificationsBecomeSurfaceEvents) {
  std::vector<std::string> order;
  surface->NextFrame = [&](double) { order.push_back("frame"); };
  surface->Collision = [&](const fw::Ref<RBGLSprite>&, const fw::Ref<RBGLSprite>&) { order.push_back("collision"); };
  surface->Paint = [&](const fw::Ref<RBGL::RBGLGraphics>&) { order.push_back("paint"); };
  surface->PaintOverlay = [&](const fw::Ref<RBGL::RBGLGraphics>&) { order.push_back("overlay"); };
  std::vector<std::tuple<int64_t, int64_t>> cells;
  surface->PaintTile = [&](const fw::Ref<RBGL::RBGLGraphics>&, int64_t c, int64_t r) { cells.emplace_back(c, r); };
  surface->SetTileWidth(32);
  surface->SetTileHeight(32);
  auto a = surface->NewSprite(fw::New<fw::Picture>(10, 10), 0, 0);
  auto b = surface->NewSprite(fw::New<fw::Picture>(10, 10), 5, 5);
  a->SetGroup(1);
  b->SetGroup(2);
  surface->View()->SetTimer(0.001, fw::Variant(7));
  surface->View()->Update(0.01);
  // An unhandled Action drops the timer.
  EXPECT_EQ(surface->View()->TimerCount(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"frame", "collision", "paint", "overlay"}));
  // 6 columns (-1 to 4) by 4 rows (-1 to 2).
  ASSERT_EQ(cells.size(), 24u);
  EXPECT_EQ(cells.front(), std::make_tuple(int64_t{-1}, int64_t{-1}));
  EXPECT_EQ(cells.back(), std::make_tuple(int64_t{4}, int64_t{2}));
}

// The main view tells its surface of a frame through the host interface:
// a frame step makes no event names and no argument lists (before, every
// step built a list for "NextFrame" and another for "Collisions", empty or
// not), and the surface's ChildEvent hears nothing of its own main view.
TEST_F(Surface, TheMainViewTellsItsSurfaceWithoutMakingAnything) {
  int frames = 0;
  std::vector<std::string> named;
  surface->NextFrame = [&](double) { ++frames; };
  surface->ChildEvent = [&](const std::string& name, const fw::Ref<RBGL::RBGLView>&, const std::vector<fw::Variant>&) {
    named.push_back(name);
    return false;
  };
  auto a = surface->NewSprite(fw::New<fw::Picture>(10, 10), 0, 0);
  auto b = surface->NewSprite(fw::New<fw::Picture>(10, 10), 60, 30);
  a->SetGroup(1);
  b->SetGroup(2);
  // The first steps fill the view's lists and the pass's buffers.
  for (int i = 0; i < 3; ++i) surface->View()->Update(0.01);
  const long long before = veltanetest::NewCallsOnThisThread();
  for (int i = 0; i < 20; ++i) surface->View()->Update(0.01);
  EXPECT_EQ(veltanetest::NewCallsOnThisThread() - before, 0);
  EXPECT_EQ(frames, 23);
  EXPECT_TRUE(named.empty()) << named.front();
}

TEST_F(Surface, BlockingRunEndsOnStopAndOnErrors) {
  surface->SetFrameSpeed(0);
  int frames = 0;
  surface->NextFrame = [&](double) {
    EXPECT_TRUE(surface->Running());
    if (++frames == 3) surface->Stop();
  };
  surface->Run();
  EXPECT_EQ(frames, 3);
  EXPECT_FALSE(surface->Running());

  surface->NextFrame = [&](double) { throw fw::RuntimeException("frame failed"); };
  EXPECT_THROW(surface->Run(), fw::RuntimeException);
  EXPECT_FALSE(surface->Running());

  // A paced run: two frames at 2 ticks apart take about 1/30 s.
  surface->SetFrameSpeed(2);
  frames = 0;
  surface->NextFrame = [&](double) {
    if (++frames == 3) surface->Stop();
  };
  surface->Run();
  EXPECT_EQ(frames, 3);
}

TEST_F(Surface, BlockingRunLetsTheEventLoopTurn) {
  // Only the event loop can fire this timer: if it fires, the loop turned
  // while the run went on.
  surface->SetFrameSpeed(0);
  int frames = 0;
  surface->NextFrame = [&](double) { ++frames; };
  // Checked until two frames are through, however slowly they come.
  fw::Timer timer;
  timer.SetPeriod(30);
  timer.Action = [&] {
    if (frames > 1) surface->Stop();
  };
  timer.SetRunMode(fw::Timer::RunModes::Multiple);
  surface->Run();
  EXPECT_FALSE(surface->Running());
  EXPECT_GT(frames, 1);
}

TEST_F(Surface, AsynchronousRunUsesTheFrameClock) {
  surface->Asyncronous = true;
  surface->Run();
  EXPECT_TRUE(surface->Running());
  EXPECT_FALSE(RBGLSprites::RBGLSpriteSurfaceTestPeer::private_running(*surface));
  surface->Close();
  EXPECT_FALSE(surface->Running());
}

}  // namespace
