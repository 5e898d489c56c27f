#include "game/combat/Cursor.h"
#include "game/screens/Button.h"

#include "ScreensFixture.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "game/content/Error.h"

#include "framework/system/Application.h"
#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/MessageBox.h"

#include <gtest/gtest.h>

namespace Veltane {
struct ButtonTestPeer {
  [[nodiscard]] static bool private_Down(const Button& button) { return button.private_Down(); }
};
}  // namespace Veltane

namespace {

using Veltane::Button;

class Buttons : public ScreensTest::ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    LoadScreens(R"(<screen><name>extras</name>
                     <button x="400" y="300" text="Settings" action="Settings"/>
                     <button x="-150" y="-50" scale="2" text="Big" action="settings" disabled="yes"/>
                     <button action=""/></screen>)");
    MakeSurface();
    screen = Veltane::Screens::LoadScreen("extras");
    surface->SetPage(screen);
    button = ButtonAt(0);
  }

  fw::Ref<Button> ButtonAt(int index) {
    int seen = 0;
    for (const auto& sprite : RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*screen)) {
      if (auto b = sprite.As<Button>()) {
        if (seen++ == index) return b;
      }
    }
    return nullptr;
  }

  // Which of the three pictures the button shows.
  static std::string Look(const fw::Ref<Button>& b) {
    const fw::Color c = b->Image()->Pixel(50, 20);
    if (c == fw::Color(0x3050A0)) return "normal";
    if (c == fw::Color(0x203070)) return "down";
    if (c == fw::Color(0x4070D0)) return "hover";
    return "?";
  }

  // One frame with the mouse at (x, y), held or not; the look afterwards.
  std::string Frame(int x, int y, bool down) {
    Mouse(x, y, down);
    screen->Update(1.0 / 60);
    return Look(button);
  }

  int Clicks() const { return static_cast<int>(std::count(hooks.begin(), hooks.end(), "preferences")); }

  fw::Ref<Veltane::VeltaneScreen> screen;
  fw::Ref<Button> button;
};

TEST_F(Buttons, ReadFromTheScript) {
  EXPECT_DOUBLE_EQ(button->X, 400);
  EXPECT_DOUBLE_EQ(button->Y, 300);
  EXPECT_EQ(button->Text, "Settings");
  EXPECT_EQ(button->Name, "Settings");
  EXPECT_TRUE(button->Centered());
  EXPECT_EQ(button->Group(), 3);
  EXPECT_DOUBLE_EQ(button->Priority, 9);
  const auto big = ButtonAt(1);
  EXPECT_DOUBLE_EQ(big->X, 650);
  EXPECT_DOUBLE_EQ(big->Y, 550);
  EXPECT_DOUBLE_EQ(big->Scale(), 2);
  EXPECT_TRUE(big->Disabled());
  EXPECT_DOUBLE_EQ(big->Opacity, 0.4);
  big->SetDisabled(true);
  big->Opacity = 0.7;
  big->SetDisabled(true);  // no change, the opacity stays
  EXPECT_DOUBLE_EQ(big->Opacity, 0.7);
  big->SetDisabled(false);
  EXPECT_DOUBLE_EQ(big->Opacity, 1.0);
  const auto bare = ButtonAt(2);
  EXPECT_DOUBLE_EQ(bare->X, 0);
  EXPECT_EQ(bare->Text, "");
}

TEST_F(Buttons, PressAndReleaseOverTheButton) {
  // The pointer reaches the button; the buttons see it one frame later.
  struct Step {
    int x, y;
    bool down;
    const char* look;
    int clicks;
  } steps[] = {
      {400, 300, false, "normal", 0},
      {400, 300, false, "hover", 0},
      {400, 300, true, "hover", 0},   // goes down (beep); the picture follows next frame
      {400, 300, true, "down", 0},
      {400, 300, false, "down", 0},   // the release latches the click
      {400, 300, false, "hover", 1},  // reported at the start of this frame
      {400, 300, false, "hover", 1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Frame(s.x, s.y, s.down), s.look);
    EXPECT_EQ(Clicks(), s.clicks);
  }
}

TEST_F(Buttons, AClickShorterThanAFrameReportsTheAction) {
  Frame(400, 300, false);
  // Pressed and released between two frames.
  Mouse(400, 300, true);
  Mouse(400, 300, false);
  screen->Update(1.0 / 60);
  EXPECT_TRUE(Veltane::ButtonTestPeer::private_Down(*button));
  // The next frames see the button up: one click.
  for (int i = 0; i < 3; ++i) {
    NextTurn();
    Frame(400, 300, false);
  }
  EXPECT_FALSE(Veltane::ButtonTestPeer::private_Down(*button));
  EXPECT_EQ(Clicks(), 1);
}

// The pointer stood at `from` for a frame; within the next frame it went to
// `at` and the button changed as `then` says (p press, r release, m move
// to `to`, in that order); then frames at the pointer's last place. A press
// or a release is judged where it happened, not where the cursor stood in
// the frame before.
TEST_F(Buttons, PressesAndReleasesAreJudgedWhereTheyHappened) {
  struct Case {
    const char* what;
    int fromX, fromY;
    int atX, atY;
    const char* then;
    int toX, toY;
    int clicks;
  } cases[] = {
      {"a tap: onto the button and clicked in one frame", 700, 100, 400, 300, "pr", 0, 0, 1},
      {"onto the button and pressed in one frame, released later", 700, 100, 400, 300, "p", 0, 0, 1},
      {"pressed on it and flicked away in one frame", 400, 300, 400, 300, "pm", 700, 100, 0},
      {"pressed away, moved on in the same frame, released on it", 700, 100, 700, 100, "pm", 400, 300, 1},
      {"held on it, moved off and released in one frame", 400, 300, 400, 300, "Hmr", 700, 100, 0},
      {"held away, moved on and released in one frame", 700, 100, 700, 100, "Hmr", 400, 300, 0},
  };
  for (const Case& c : cases) {
    fw::Keyboard::ResetState();
    hooks.clear();
    Frame(c.fromX, c.fromY, false);
    Frame(c.fromX, c.fromY, false);
    int x = c.atX, y = c.atY;
    fw::ControlMouse::SimulatePosition(x, y);
    bool down = false;
    for (const char* step = c.then; *step; ++step) {
      switch (*step) {
        case 'H':
          // Held since a frame before, where the pointer stands.
          Frame(x, y, true);
          Frame(x, y, true);
          down = true;
          break;
        case 'p':
          down = true;
          fw::Mouse::SimulateButton(true);
          break;
        case 'r':
          down = false;
          fw::Mouse::SimulateButton(false);
          break;
        case 'm':
          x = c.toX;
          y = c.toY;
          fw::ControlMouse::SimulatePosition(x, y);
          break;
      }
    }
    screen->Update(1.0 / 60);
    for (int i = 0; i < 3; ++i) {
      NextTurn();
      Frame(x, y, down);
    }
    for (int i = 0; i < 3; ++i) {
      NextTurn();
      Frame(x, y, false);
    }
    EXPECT_EQ(Clicks(), c.clicks) << c.what;
  }
}

// The window lost the input while the button was held: the press is let go
// with no release of its own, and no click follows when the input returns.
TEST_F(Buttons, APressGivenUpWhenTheWindowLostTheInputIsNoClick) {
  Frame(400, 300, false);
  Frame(400, 300, true);
  Frame(400, 300, true);
  ASSERT_TRUE(Veltane::ButtonTestPeer::private_Down(*button));
  fw::Keyboard::ResetState();
  for (int i = 0; i < 3; ++i) {
    NextTurn();
    Frame(400, 300, false);
  }
  EXPECT_FALSE(Veltane::ButtonTestPeer::private_Down(*button));
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, SlidingOffAndBackWhileHeldClicksOnce) {
  Frame(400, 300, false);
  Frame(400, 300, true);   // pointer over since the last frame: down
  Frame(700, 100, true);   // moves off; the button still sees it over
  Frame(700, 100, true);   // sees it off: up (beep)
  EXPECT_FALSE(Veltane::ButtonTestPeer::private_Down(*button));
  Frame(400, 300, true);
  Frame(400, 300, true);   // back on, still held: down again
  EXPECT_TRUE(Veltane::ButtonTestPeer::private_Down(*button));
  Frame(400, 300, false);
  Frame(400, 300, false);
  Frame(400, 300, false);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(Buttons, PressingOutsideAndSlidingOnThenReleasing) {
  Frame(700, 100, true);
  Frame(400, 300, true);
  Frame(400, 300, true);
  EXPECT_TRUE(Veltane::ButtonTestPeer::private_Down(*button));
  Frame(400, 300, false);
  Frame(400, 300, false);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(Buttons, ReleasingOutsideReportsNothing) {
  Frame(400, 300, false);
  Frame(400, 300, true);
  Frame(700, 100, true);
  Frame(700, 100, false);
  Frame(700, 100, false);
  Frame(700, 100, false);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, ADisabledButtonNeverReacts) {
  button->SetDisabled(true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Frame(400, 300, i % 2 == 1), "normal");
  EXPECT_FALSE(Veltane::ButtonTestPeer::private_Down(*button));
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, AnInactiveWindowKeepsTheStateAndTheLatchedClick) {
  Frame(400, 300, false);
  Frame(400, 300, true);
  Frame(400, 300, false);  // latched
  windowActive = false;
  EXPECT_EQ(Frame(400, 300, true), "down");
  EXPECT_EQ(Frame(400, 300, true), "down");
  EXPECT_EQ(Clicks(), 0);
  windowActive = true;
  Frame(400, 300, false);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(Buttons, AScreenWithoutACursorLeavesButtonsInert) {
  screen->SetCursor(nullptr);
  Frame(400, 300, false);
  Frame(400, 300, true);
  Frame(400, 300, true);
  EXPECT_FALSE(Veltane::ButtonTestPeer::private_Down(*button));
  Frame(400, 300, false);
  Frame(400, 300, false);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, AnEmptyActionNamesNoScreen) {
  const auto bare = ButtonAt(2);
  button->SetDisabled(true);
  Frame(0, 0, false);
  Frame(0, 0, true);
  Frame(0, 0, false);
  Mouse(0, 0, false);
  // Refused as damaged content: the screen stops, and from the event loop
  // the message names the script, then the menu is shown.
  LoadScreens(R"(<screen><name>extras</name><button action=""/></screen><screen><name>menu</name></screen>)");
  std::vector<std::string> messages;
  fw::SetMessageBoxSink([&messages](std::string_view text) { messages.emplace_back(text); });
  EXPECT_NO_THROW(screen->Update(1.0 / 60));
  EXPECT_FALSE(screen->Running());
  EXPECT_TRUE(fw::Application::RunUntil([&] { return !messages.empty(); }, 10000));
  fw::SetMessageBoxSink({});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("\"\" not found in scripts/screens.xml file"), std::string::npos) << messages[0];
  EXPECT_EQ(surface->Page().Cast<Veltane::VeltaneScreen>()->Name(), "menu");
}

}  // namespace
