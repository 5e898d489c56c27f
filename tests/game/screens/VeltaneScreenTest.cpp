/*
 * Checks what screens built on VeltaneScreen have in common: key names and polling, the length of
 * a step, the window title, the cursor and what loading from the script sets up. ScreenBase writes
 * a small script and makes a surface; ShowExtras then loads a screen, replaces its handlers with
 * recorders and makes it the page. Tests set simulated keys or a false clock and call Update
 * themselves, one call for one frame. Polling and frames need the screen to be in a window, so the
 * order is load, SetPage, Update.
 */
#include "game/combat/Cursor.h"
#include "game/play/Screens_p.h"
#include "game/screens/Pointer.h"
#include "game/screens/VeltaneScreen.h"

#include "ScreensFixture.h"

#include "framework/system/Keyboard.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

namespace Veltane {
// Lets the title be checked for frame times that a real run would hardly produce, such as zero or
// negative ones.
struct VeltaneScreenTestPeer {
  [[nodiscard]] static std::string private_Title(double seconds, int64_t sprites) {
    return VeltaneScreen::private_Title(seconds, sprites);
  }
};
}  // namespace Veltane

namespace {

using Veltane::VeltaneScreen;

// The script's "extras" has music, buttons and images, while "menu" is bare, so tests can compare
// a furnished screen with an empty one.
class ScreenBase : public ScreensTest::ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    LoadScreens(R"(<screen><name>extras</name><music path="music/a.wav"/>
                     <button x="100" y="100" text="One" action="menu"/>
                     <button x="100" y="200" text="Two" action="menu"/>
                     <image path="bugs/ant.png"/><image path="bugs/ant.png" foreground="true"/></screen>
                   <screen><name>menu</name></screen>)");
    MakeSurface();
  }

  // The screen "extras" as the surface's page, its keys recorded.
  fw::Ref<VeltaneScreen> ShowExtras() {
    auto screen = Veltane::Screens::LoadScreen("extras");
    screen->KeyDown = [this](const std::string& key) { keys.push_back(key); };
    screen->NextFrame = [this](double) { ++frames; };
    surface->SetPage(screen);
    return screen;
  }

  // Both records belong to the fixture and not to a screen, so they run on when a test shows a
  // second screen.
  std::vector<std::string> keys;
  int frames = 0;
};

// The codes do not follow the digits: 22 is "6" and 23 is "5". A code outside the table gives an
// empty string.
TEST_F(ScreenBase, KeyNamesByTable) {
  struct Case {
    int64_t code;
    const char* name;
  } cases[] = {{1, "s"},  {2, "d"},  {14, "e"}, {15, "r"}, {18, "1"}, {19, "2"}, {20, "3"},   {21, "4"},
               {22, "6"}, {23, "5"}, {25, "9"}, {26, "7"}, {28, "8"}, {34, "i"}, {35, "p"},   {37, "l"},
               {40, "k"}, {48, "\t"}, {53, "esc"}, {0, ""}, {12, ""}, {127, ""}};
  for (const Case& c : cases) EXPECT_EQ(VeltaneScreen::GetKey(c.code), c.name) << c.code;
}

TEST_F(ScreenBase, KeyPollingRaisesOncePerPressInCodeOrder) {
  auto screen = ShowExtras();
  fw::Keyboard::SimulateKey(53, true);
  fw::Keyboard::SimulateKey(48, true);
  screen->Update(1.0 / 60);
  // Escape was pressed first, but polling walks the codes upwards, so 48 is reported before 53.
  EXPECT_EQ(keys, (std::vector<std::string>{"\t", "esc"}));
  screen->Update(1.0 / 60);
  EXPECT_EQ(keys.size(), 2u);  // held keys do not repeat

  fw::Keyboard::SimulateKey(53, false);
  screen->Update(1.0 / 60);
  fw::Keyboard::SimulateKey(53, true);
  screen->Update(1.0 / 60);
  EXPECT_EQ(keys.back(), "esc");
  EXPECT_EQ(keys.size(), 3u);

  keys.clear();
  fw::Keyboard::SimulateKey(0, true);   // A: code 0 is never polled
  fw::Keyboard::SimulateKey(12, true);  // Q: outside the table
  screen->Update(1.0 / 60);
  // Code 12 is polled although it has no name, so its press still raises KeyDown, with an empty
  // string. Code 0 raises nothing.
  EXPECT_EQ(keys, (std::vector<std::string>{""}));

  // A tap between two frames counts once, on the frame after it.
  keys.clear();
  fw::Keyboard::SimulateKey(1, true);
  fw::Keyboard::SimulateKey(1, false);
  screen->Update(1.0 / 60);
  EXPECT_EQ(keys, (std::vector<std::string>{"s"}));
  // Each of the six updates so far has run NextFrame once, whether or not a key was raised.
  EXPECT_EQ(frames, 6);
  NextTurn();
  screen->Update(1.0 / 60);
  EXPECT_EQ(keys.size(), 1u);
}

TEST_F(ScreenBase, AKeyHeldWhileANewScreenIsShownCountsOnItsFirstFrame) {
  auto first = ShowExtras();
  fw::Keyboard::SimulateKey(34, true);
  first->Update(1.0 / 60);
  ASSERT_EQ(keys, (std::vector<std::string>{"i"}));
  auto second = ShowExtras();
  second->Update(1.0 / 60);
  // The record of keys already reported belongs to each screen. The new one has not yet seen 34 go
  // down, so the held key counts as a fresh press there.
  EXPECT_EQ(keys, (std::vector<std::string>{"i", "i"}));
}

TEST_F(ScreenBase, AScreenInNoWindowPollsNothing) {
  auto screen = Veltane::Screens::LoadScreen("extras");
  screen->KeyDown = [this](const std::string& key) { keys.push_back(key); };
  screen->NextFrame = [this](double) { ++frames; };
  fw::Keyboard::SimulateKey(53, true);
  screen->Update(1.0 / 60);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(frames, 0);
}

// A negative argument leaves the step to the clock, which counts microseconds. The 3 s stall comes
// out as kLongestStep and the next frame as its true 1/60 s; RunTime grows by the shortened step
// too, so it stays in line with what NextFrame was told.
TEST_F(ScreenBase, AStallOfTheMachinePlaysAsOneShortStep) {
  double now = 5'000'000;
  fw::System::SetClock([&now] { return now; });
  auto screen = ShowExtras();
  std::vector<double> steps;
  screen->NextFrame = [&steps](double dt) { steps.push_back(dt); };
  screen->Stop();
  screen->Run();
  const double start = screen->RunTime;
  now += 3'000'000;
  screen->Update(-1);
  now += 1'000'000 / 60.0;
  screen->Update(-1);
  // The clock function refers to the local now, so it is reset before the ASSERT, which could
  // leave the test early.
  fw::System::SetClock(nullptr);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_DOUBLE_EQ(steps[0], VeltaneScreen::kLongestStep);
  EXPECT_NEAR(steps[1], 1.0 / 60, 1e-9);
  EXPECT_NEAR(screen->RunTime - start, VeltaneScreen::kLongestStep + 1.0 / 60, 1e-9);
}

TEST_F(ScreenBase, ControlQHeldLeavesTheScreenRunning) {
  // The application quits on Control-Q; the screen must not stop on it, or
  // a press that did not quit would leave a screen that takes no input.
  auto screen = ShowExtras();
  screen->Run();
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyControl, true);
  fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, true);
  screen->Update(1.0 / 60);
  screen->Update(1.0 / 60);
  EXPECT_TRUE(screen->Running());
  EXPECT_EQ(frames, 2);
}

TEST_F(ScreenBase, TitleShowsFrameRateAndSprites) {
  struct Case {
    double seconds;
    int64_t sprites;
    const char* title;
  } cases[] = {
      {1.0 / 60, 12, "60 fps, 12 sprites"},
      {0.5, 1234, "2 fps, 1,234 sprites"},
      {0.0, 3, "0 fps, 3 sprites"},
      {-1.0, 0, "0 fps, 0 sprites"},
      {1e-320, 1, "0 fps, 1 sprites"},
  };
  // The rate is the reciprocal of the frame time, so 0.5 s gives 2. For 1e-320 the reciprocal
  // overflows to infinity, and like zero and negative times it is shown as 0.
  for (const Case& c : cases) EXPECT_EQ(Veltane::VeltaneScreenTestPeer::private_Title(c.seconds, c.sprites), c.title) << c.seconds;

  auto screen = ShowExtras();
  screen->Update(1.0 / 60);
  // Two buttons and the pointer.
  EXPECT_EQ(window->Title(), "60 fps, 3 sprites");
}

TEST_F(ScreenBase, BuildsButtonsPointerAndMusicAndRunsFinalizeOnEveryMenu) {
  auto screen = Veltane::Screens::LoadScreen("extras");
  EXPECT_EQ(screen->Name(), "extras");
  EXPECT_EQ(screen->Music, "music/a.wav");
  EXPECT_EQ(screen->SpriteCount(), 3);
  ASSERT_TRUE(screen->Cursor());
  EXPECT_TRUE(screen->Cursor().As<Veltane::Pointer>());
  EXPECT_EQ(screen->FrameSpeed, 0);
  EXPECT_EQ(screen->TileWidth, 800);
  EXPECT_EQ(screen->TileHeight, 600);

  surface->SetPage(Veltane::Screens::LoadScreen("menu"));
  surface->SetPage(Veltane::Screens::LoadScreen("extras"));
  surface->SetPage(Veltane::Screens::LoadScreen("menu"));
  // The hook runs each time a menu becomes the page, twice here, and not for "extras" in between.
  EXPECT_EQ(hooks, (std::vector<std::string>{"finalize", "finalize"}));
}

// A subclass that sets Music while it loads: the element's path wins.
class MusicalScreen final : public VeltaneScreen {
 public:
  // CustomLoad has to be in place before Constructor is called, because it runs during that call.
  MusicalScreen() {
    CustomLoad = [this](const fw::Ref<fw::XmlNode>&) {
      Music = "mine.wav";
      cursorDuringLoad = static_cast<bool>(Cursor());
    };
  }
  bool cursorDuringLoad = false;
};

TEST_F(ScreenBase, TheElementsMusicReplacesOneSetWhileLoading) {
  auto screen = fw::New<MusicalScreen>();
  screen->Constructor(Veltane::Screens::private_Element("menu"));
  // The menu element has no music, and even that absence overwrites "mine.wav" with an empty path.
  EXPECT_EQ(screen->Music, "");
  EXPECT_TRUE(screen->cursorDuringLoad);
}

TEST_F(ScreenBase, CursorPropertyAttachesAndDetaches) {
  auto screen = Veltane::Screens::LoadScreen("menu");
  const auto first = screen->Cursor();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->View().get(), screen.get());
  // Setting the cursor it already has must leave it attached; attaching first and detaching the
  // old one afterwards would cut it off.
  screen->SetCursor(first);
  EXPECT_EQ(first->View().get(), screen.get());
  auto second = fw::New<Veltane::Pointer>();
  screen->SetCursor(second);
  EXPECT_TRUE(first->View().IsNil());
  EXPECT_EQ(second->View().get(), screen.get());
  screen->SetCursor(nullptr);
  EXPECT_TRUE(second->View().IsNil());
  EXPECT_FALSE(screen->Cursor());
}

}  // namespace
