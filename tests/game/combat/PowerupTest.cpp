// Power-ups: records, the jump and fall of a clone, arming once the cursor
// has left it, the pick-up and the flight to the heads-up display.

#include "../content/ContentFixture.h"

#include "game/combat/Cursor.h"
#include "game/combat/FlyToPoints.h"
#include "game/combat/Powerup.h"
#include "game/content/Error.h"
#include "game/screens/VeltaneScreen.h"

#include "sprites/RBGLSpriteView.h"

namespace ContentTest {
namespace {

// Reads power-up records from small XML snippets and follows clones of them by calling their
// events by hand. A template made by Template never enters a view itself: Appear returns a clone
// with its own position and speed, which the test attaches to a view or screen. Event_NextFrame
// then moves and arms the clone, a collision with the cursor or a direct Collect starts its
// flight, and Update carries it to one of the three display spots. Those spots are static members
// of HUD, so SetUp gives them distinct values before each test and the end point shows which one
// was chosen.
class PowerupTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    WritePicture("p/shield.png", 20, 20);
    Veltane::HUD::WeaponX = 760;
    Veltane::HUD::WeaponY = 40;
    Veltane::HUD::HealthX = 100;
    Veltane::HUD::HealthY = 20;
    Veltane::HUD::PointsX = 400;
    Veltane::HUD::PointsY = 10;
  }

  static fw::Ref<Veltane::Powerup> Template(const std::string& inner) {
    return fw::New<Veltane::Powerup>(Element("<powerup>" + inner + "</powerup>"));
  }
};

TEST_F(PowerupTest, RecordWithDefaultsAndWholePoints) {
  auto bare = Template("<name>Shield</name>");
  EXPECT_EQ(bare->name, "Shield");
  EXPECT_EQ(bare->ammo, 0.0);
  EXPECT_EQ(bare->health, 0.0);
  EXPECT_EQ(bare->points, 0);
  EXPECT_EQ(bare->weapon, "");
  EXPECT_FALSE(bare->Image());
  // The fraction is dropped toward zero: 12.9 gives 12 and -3.7 gives -3, where rounding down
  // would give -4.
  EXPECT_EQ(Template("<points>12.9</points>")->points, 12);
  EXPECT_EQ(Template("<points>-3.7</points>")->points, -3);
  // The second frame names a picture that is never written here. The record still loads, and Image
  // gives the first frame's 20-pixel picture.
  auto full = Template(R"(<name>Net</name><weapon>net</weapon><ammo>5</ammo><health>2.5</health>
                         <sequence><frame file="p/shield.png"/><frame file="p/none.png"/></sequence>)");
  ASSERT_TRUE(full->Image());
  EXPECT_EQ(full->Image()->Width(), 20);
  EXPECT_EQ(full->weapon, "net");
  EXPECT_EQ(full->ammo, 5);
  EXPECT_EQ(full->health, 2.5);
}

TEST_F(PowerupTest, AppearDriftsTowardTheMiddle) {
  auto shield = Template(R"(<name>Shield</name><ammo>1</ammo><sequence><frame file="p/shield.png"/></sequence>)");
  // The sideways speed is 50 + 50 * r, pointed at x = 400. A draw of 0.5 gives 75 and 0.999 gives
  // 99.95. The middle itself counts as the left side, so 400 still moves right while 400.5 moves
  // left.
  struct Case {
    double x;
    double r;
    double vx;
  } cases[] = {{400, 0.0, 50}, {400, 0.999, 99.95}, {0, 0.5, 75}, {400.5, 0.0, -50}, {790, 0.999, -99.95}};
  for (const Case& c : cases) {
    // Replaces the scripted draws, so each clone takes exactly this r for its speed.
    draws = {c.r};
    fw::Ref<Veltane::Powerup> clone = shield->Appear(c.x, 250);
    EXPECT_NEAR(clone->vx, c.vx, 1e-9) << c.x;
    EXPECT_EQ(clone->vy, -600);
    EXPECT_EQ(clone->X, c.x);
    EXPECT_EQ(clone->Y, 250);
    EXPECT_EQ(clone->Priority, 100);
    EXPECT_EQ(clone->Group(), 1);
    EXPECT_TRUE(clone->Centered());
    EXPECT_EQ(clone->name, "Shield");
    EXPECT_EQ(clone->ammo, 1);
    EXPECT_EQ(clone->Image(), shield->Image());
    EXPECT_FALSE(clone->View());
  }
}

TEST_F(PowerupTest, JumpFallAndRemovalBelowTheScreen) {
  auto view = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
  fw::Ref<Veltane::Powerup> clone = Template("")->Appear(100, 300);
  view->Attach(clone);
  // The clone moves with its old speed before gravity changes it: Y = 300 - 600 * 0.1 = 240, then
  // vy = -600 + 500 * 0.1 = -550. The other order would end at 245.
  clone->Event_NextFrame(0.1);
  EXPECT_NEAR(clone->Y, 240, 1e-9);
  EXPECT_NEAR(clone->vy, -550, 1e-9);
  clone->vx = 0;
  clone->vy = 0;
  // The limit is 100 below the 600-high view and is strict: at 700 the clone stays, at 700.5 it
  // goes. A zero time step keeps speed and gravity from shifting the Y under test.
  clone->Y = 700;
  clone->Event_NextFrame(0.0);
  EXPECT_EQ(clone->View(), view);
  clone->Y = 700.5;
  clone->Event_NextFrame(0.0);
  EXPECT_FALSE(clone->View());
  view->Clear();
}

TEST_F(PowerupTest, ArmedOnlyOnceTheCursorHasLeftIt) {
  auto screen = fw::New<Veltane::VeltaneScreen>();
  auto cursor = fw::New<Veltane::Cursor>();
  cursor->SetImage(fw::New<fw::Picture>(10, 10, 32));
  screen->SetCursor(cursor);
  cursor->X = 200;
  cursor->Y = 300;
  auto shield = Template(R"(<ammo>5</ammo><sequence><frame file="p/shield.png"/></sequence>)");
  fw::Ref<Veltane::Powerup> clone = shield->Appear(200, 300);
  screen->Attach(clone);
  // Without its speed the clone stays at (200, 300), so only the cursor's moves decide whether the
  // two overlap.
  clone->vx = 0;
  clone->vy = 0;
  // Dropped under the cursor: touching does nothing yet.
  clone->Event_NextFrame(0.0);
  EXPECT_FALSE(clone->active);
  clone->Event_Collision(cursor);
  EXPECT_FALSE(clone->collected);
  // The cursor moves off: armed; back on: picked up.
  cursor->X = 500;
  clone->Event_NextFrame(0.0);
  EXPECT_TRUE(clone->active);
  // Even when armed, the clone is not picked up by a sprite that is not the cursor.
  clone->Event_Collision(fw::New<RBGLSprites::RBGLSprite>());
  EXPECT_FALSE(clone->collected);
  clone->Event_Collision(cursor);
  EXPECT_TRUE(clone->collected);
  // Group 0 takes the collected clone out of further collisions.
  EXPECT_EQ(clone->Group(), 0);
  // The flight to the weapon spot: straight, 0.3 s, then gone.
  clone->Update(0.15);
  // Halfway through the 0.3 s from (200, 300) to the weapon spot (760, 40): X = 200 + 280 and Y =
  // 300 - 130.
  EXPECT_NEAR(clone->X, 480, 1e-9);
  EXPECT_NEAR(clone->Y, 170, 1e-9);
  clone->Event_Collision(cursor);  // a second touch in flight does nothing
  // This completes the 0.3 s. Had the second touch restarted the flight, the clone would still be
  // halfway and attached.
  clone->Update(0.15);
  EXPECT_FALSE(clone->View());
  screen->Clear();
}

TEST_F(PowerupTest, TargetSpotByGift) {
  // Ammunition decides first, even when health is given too; health alone goes to the health spot.
  // A weapon name without ammunition does not count and ends at the points spot.
  struct Case {
    const char* inner;
    double x, y;
  } cases[] = {{"<ammo>5</ammo><health>10</health>", 760, 40},
               {"<health>10</health>", 100, 20},
               {"<weapon>net</weapon>", 400, 10}};
  for (const Case& c : cases) {
    auto view = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    fw::Ref<Veltane::Powerup> clone = Template(c.inner)->Appear(200, 300);
    view->Attach(clone);
    // Collect needs no arming and no cursor. It also clears the upward speed of -600 that Appear
    // gave, so the flight alone moves the clone.
    clone->Collect();
    clone->Update(0.3);
    EXPECT_NEAR(clone->X, c.x, 1e-9) << c.inner;
    EXPECT_NEAR(clone->Y, c.y, 1e-9) << c.inner;
    EXPECT_FALSE(clone->View()) << c.inner;
    // No gravity after the pick-up.
    EXPECT_EQ(clone->vy, 0);
  }
}

TEST_F(PowerupTest, AScreenWithoutACursorNeverArms) {
  auto screen = fw::New<Veltane::VeltaneScreen>();
  fw::Ref<Veltane::Powerup> clone = Template("")->Appear(200, 300);
  screen->Attach(clone);
  // Arming means that the screen's cursor is seen away from the clone. With no cursor set there is
  // nothing to compare, and the clone stays unarmed.
  clone->Event_NextFrame(0.01);
  EXPECT_FALSE(clone->active);
  screen->Clear();
}

}  // namespace
}  // namespace ContentTest
