// Pages on a page surface: the switch, the backdrop fade and the mouse.

#include "tests/rbgl/RBGLTestPeers.h"
#include "../rbgl/GLTestSupport.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "sprites/PageSurface.h"
#include "sprites/SpritePage.h"

#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Picture.h"
#include "framework/base/System.h"
#include "framework/controls/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace RBGLSprites;
using Log = std::vector<std::string>;

// A page that writes what happens to it into a shared log.
class LoggingPage final : public SpritePage {
 public:
  // The 10x10 given here differs from the surface's 64x48, so the size logged by Run shows that
  // the surface resized the page first. The log is held by reference and must outlive the page.
  LoggingPage(std::string name, Log& log) : SpritePage(10, 10), name_(std::move(name)), log_(log) {
    Show = [this] { log_.push_back(name_ + " show"); };
    Hide = [this] { log_.push_back(name_ + " hide"); };
    MouseDown = [this](int64_t x, int64_t y) {
      log_.push_back(name_ + " mousedown " + std::to_string(x) + "," + std::to_string(y));
    };
    MouseEnter = [this] { log_.push_back(name_ + " enter"); };
    MouseExit = [this] { log_.push_back(name_ + " exit"); };
  }
  void Run() override {
    // Written before the base class runs, so the size is the one the page already had when Run was
    // called.
    log_.push_back(name_ + " run " + std::to_string(Width()) + "x" + std::to_string(Height()));
    SpritePage::Run();
  }
  void Stop() override {
    // Also written before the base call. A "hide" that precedes "stop" in the log was therefore
    // raised before Stop was entered.
    log_.push_back(name_ + " stop");
    SpritePage::Stop();
  }

 private:
  std::string name_;
  Log& log_;
};

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    window = fw::New<fw::Window>();
    window->SetSize(300, 200);
    surface = fw::New<PageSurface>(window);
    surface->SetBounds(0, 0, 64, 48);
    surface->RaiseOpen();
  }
  void TearDown() override {
    // Stops a page still on the surface before the fixture lets go of it. There may be none, as
    // after SetPage(nullptr).
    if (auto page = surface->Page()) page->Stop();
  }
  fw::Ref<fw::Window> window;
  fw::Ref<PageSurface> surface;
  Log log;
};

TEST_F(Pages, SwitchOrder) {
  auto first = fw::New<LoggingPage>("O", log);
  auto second = fw::New<LoggingPage>("P", log);
  surface->SetPage(first);
  EXPECT_EQ(log, (Log{"O run 64x48", "O show"}));
  EXPECT_EQ(RBGLSprites::SpritePageTestPeer::private_background_fade(*first), 0);  // nothing to fade at first

  auto backdrop = rbgltest::SolidPicture(4, 4, fw::Color::RGB(255, 255, 255));
  // Set on the first page only, so finding the same picture on the second shows that the switch
  // handed it over.
  first->SetBackdrop(backdrop);
  log.clear();
  surface->SetPage(second);
  // The old page is hidden and stopped completely before the new one runs and shows.
  EXPECT_EQ(log, (Log{"O hide", "O stop", "P run 64x48", "P show"}));
  EXPECT_EQ(RBGLSprites::SpritePageTestPeer::private_background(*second), backdrop);
  // At 1.0 the old backdrop still shows in full; the fade then counts down to 0.
  EXPECT_EQ(RBGLSprites::SpritePageTestPeer::private_background_fade(*second), 1.0);
  EXPECT_TRUE(first->Parent().IsNil());
  EXPECT_EQ(second->Parent(), surface->View());
  EXPECT_FALSE(first->Running());
  EXPECT_TRUE(second->Running());

  // The page already shown: nothing at all.
  log.clear();
  surface->SetPage(second);
  EXPECT_TRUE(log.empty());

  // Nil takes the page away, then fails.
  EXPECT_THROW(surface->SetPage(nullptr), fw::NilObjectException);
  // The page is already gone when the exception arrives, and it was hidden and stopped as in an
  // ordinary switch.
  EXPECT_TRUE(surface->Page().IsNil());
  EXPECT_EQ(log, (Log{"P hide", "P stop"}));
}

TEST_F(Pages, MouseGoesToThePageFirst) {
  Log host;
  // Assigns the host's handler. The same name on fw::Canvas is the method that delivers the event,
  // so the calls below have to be qualified to reach it.
  surface->MouseDown = [&](int64_t x, int64_t y) {
    log.push_back("host mousedown " + std::to_string(x) + "," + std::to_string(y));
  };
  surface->MouseEnter = [&] { log.push_back("host enter"); };
  surface->MouseExit = [&] { log.push_back("host exit"); };
  // Without a page the host still hears of it.
  EXPECT_FALSE(surface->fw::Canvas::MouseDown(1, 2));
  surface->fw::Canvas::MouseEnter();
  EXPECT_EQ(log, (Log{"host mousedown 1,2", "host enter"}));

  surface->SetPage(fw::New<LoggingPage>("P", log));
  log.clear();
  // The result stays false although a page now handles the click, and the host is still told after
  // the page.
  EXPECT_FALSE(surface->fw::Canvas::MouseDown(12, 34));
  surface->fw::Canvas::MouseEnter();
  surface->fw::Canvas::MouseExit();
  EXPECT_EQ(log, (Log{"P mousedown 12,34", "host mousedown 12,34", "P enter", "host enter", "P exit", "host exit"}));
}

TEST(SpritePageEvents, FireEventByName) {
  Log log;
  auto page = fw::New<LoggingPage>("P", log);
  // Arguments are matched by position, x and then y.
  page->FireEvent("mousedown", {fw::Variant(10), fw::Variant(20)});
  // An argument that the event does not take is ignored.
  page->FireEvent("show", {fw::Variant(1)});
  page->FireEvent("no such event");
  EXPECT_EQ(log, (Log{"P mousedown 10,20", "P show"}));
  // The handler needs two arguments, so reading the missing y throws.
  EXPECT_THROW(page->FireEvent("mousedown", {fw::Variant(10)}), fw::OutOfBoundsException);

  std::string key;
  page->KeyDown = [&](const std::string& k) { key = k; };
  page->FireEvent("keydown", {fw::Variant("a")});
  EXPECT_EQ(key, "a");
  // Unhandled events read no arguments.
  auto quiet = fw::New<SpritePage>(10, 10);
  EXPECT_NO_THROW(quiet->FireEvent("mousedown"));
  EXPECT_NO_THROW(quiet->FireEvent("keydown"));
}

TEST_F(Pages, BackdropFadesOverOneSecondInAWindow) {
  auto first = fw::New<SpritePage>(10, 10);
  // As large as the surface and plain white, so the pixel read below depends on the fade alone.
  first->SetBackdrop(rbgltest::SolidPicture(64, 64, fw::Color::RGB(255, 255, 255)));
  surface->SetPage(first);
  auto page = fw::New<SpritePage>(10, 10);
  int frames = 0, paints = 0;
  page->NextFrame = [&](double) { ++frames; };
  page->Paint = [&](const fw::Ref<RBGL::RBGLGraphics>&) { ++paints; };
  page->TileWidth = 0;
  surface->SetPage(page);
  // Stopped so that only the Update calls below move the fade and the frame count, with exact time
  // steps.
  page->Stop();

  // Over black, the brightness of the white backdrop equals the fade: 0.75 x 255 is about 191, and
  // 0 once the fade has ended.
  RBGL::RBGLCanvasTestPeer::private_context(*surface)->SetClearColor(RBGL::RBGLColor(0, 0, 0, 255));
  // The fade drops by the seconds passed: 1.0 - 0.25 = 0.75.
  page->Update(0.25);
  EXPECT_EQ(frames, 1);
  EXPECT_DOUBLE_EQ(RBGLSprites::SpritePageTestPeer::private_background_fade(*page), 0.75);
  surface->Refresh(true);
  EXPECT_EQ(paints, 2);  // the step's own refresh and this one
  const rbgltest::RGBA grey = rbgltest::ReadPixel(RBGL::RBGLCanvasTestPeer::private_context(*surface), 5, 5);
  EXPECT_NEAR(grey[0], 191, 3);

  // Together with the first step this makes one full second, 0.25 + 0.75, which brings the fade to
  // 0.
  page->Update(0.75);
  EXPECT_DOUBLE_EQ(RBGLSprites::SpritePageTestPeer::private_background_fade(*page), 0.0);
  surface->Refresh(true);
  EXPECT_NEAR(rbgltest::ReadPixel(RBGL::RBGLCanvasTestPeer::private_context(*surface), 5, 5)[0], 0, 3);

  // Out of the window the fade stands still; the frame event still comes.
  auto loose = fw::New<SpritePage>(10, 10);
  // Starts a fade at 1.0 even without a picture, on a page that no surface holds.
  loose->FadeBackground(nullptr);
  loose->NextFrame = [&](double) { ++frames; };
  loose->Update(0.5);
  EXPECT_EQ(RBGLSprites::SpritePageTestPeer::private_background_fade(*loose), 1.0);
  // The counter is shared: two updates of the first page and one of the loose page.
  EXPECT_EQ(frames, 3);
}

}  // namespace
