// The weapon in hand: its state table (idle, firing, reloading), repeats,
// ammunition, damage once per firing after the delay, and its lean.

#include "../content/ContentFixture.h"
#include "../content/ContentSprites.h"

#include "game/combat/Boss.h"
#include "game/combat/Weapon.h"

#include "sprites/RBGLSpriteView.h"

#include <cmath>
#include <numbers>

namespace ContentTest {
namespace {

using State = Veltane::Weapon::State;

// Drives one weapon through its states with a simulated button and a hand-stepped clock. Make
// builds the weapon from a record and attaches it, and Frame then repeats the order of calls the
// weapon depends on. A click starts a firing and launches the projectiles, later steps add repeats
// and decide when the firing ends, and collisions during it deal the weapon's own damage. Shots
// are counted from the sprites left in the view, so tests that add other sprites and count shots
// have to declare them in others.
class WeaponTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    WritePicture("bugs/a.png", 10, 10);
    WritePicture("w/idle.png", 20, 20, 0x101010);
    WritePicture("w/fire.png", 20, 20, 0x202020);
    WritePicture("w/re.png", 20, 20, 0x303030);
    WritePicture("w/icon.png", 12, 12, 0x404040);
    WritePicture("w/shot.png", 4, 4, 0x505050);
    view = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
  }
  void TearDown() override {
    view->Clear();
    ContentFixture::TearDown();
  }

  // A weapon from the record's inner elements; the idle, firing (0.2 s,
  // once), reloading (0.3 s) and icon animations unless told otherwise.
  fw::Ref<Veltane::Weapon> Make(const std::string& inner, bool firing = true, bool reloading = true) {
    std::string xml = R"(<weapon><name>Swatter</name>
      <sequence name="idle" loop="true"><frame file="w/idle.png"/></sequence>
      <sequence name="icon"><frame file="w/icon.png"/></sequence>
      <projectile><sequence><frame file="w/shot.png"/></sequence><lifespan>10</lifespan></projectile>)";
    if (firing) xml += R"(<sequence name="firing" duration="0.2"><frame file="w/fire.png"/><frame file="w/fire.png"/></sequence>)";
    if (reloading) xml += R"(<sequence name="reloading" duration="0.3"><frame file="w/re.png"/></sequence>)";
    // The test's own elements come after the standard ones. Leaving out the firing or reloading
    // sequence changes which states the weapon passes through.
    weapon = fw::New<Veltane::Weapon>(Element(xml + inner + "</weapon>"));
    weapon->X = 400;
    weapon->Y = 300;
    view->Attach(weapon);
    return weapon;
  }

  // One frame as the cursor runs it: the sprite's step (animation), the
  // click on the frame the button goes down, then the weapon's own step.
  void Frame(bool down, double dt = 0.05) {
    // The view's time moves on before anything else, so the click and the weapon's step both see
    // this frame's time.
    view->RunTime += dt;
    weapon->Update(dt);
    // A held button gives one click only, on the frame it goes down. A test has to run
    // Frame(false) or clear wasDown before it can click again.
    const bool click = down && !wasDown;
    wasDown = down;
    weapon->pressed = down;
    if (click) weapon->Event_Click();
    weapon->Event_NextFrame(dt);
  }

  // Everything in the view except the weapon and the declared others is a projectile. Frame steps
  // only the weapon, so launched projectiles do not age and stay countable.
  [[nodiscard]] int64_t Shots() const { return view->SpriteCount() - 1 - others; }

  fw::Ref<RBGLSprites::RBGLSpriteView> view;
  fw::Ref<Veltane::Weapon> weapon;
  bool wasDown = false;
  int64_t others = 0;
};

TEST_F(WeaponTest, ReadsItsRecord) {
  Make(R"(<repeat period="0.25"/><damage>3</damage><type>Fire</type><delay-damage>0.5</delay-damage>
          <maxammo>12</maxammo><offset x="-5" y="7"/>)");
  EXPECT_EQ(weapon->Name, "Swatter");
  EXPECT_EQ(weapon->RepeatPeriod(), 0.25);
  EXPECT_EQ(weapon->Damage(), 3);
  EXPECT_EQ(weapon->DamageType(), "Fire");
  EXPECT_EQ(weapon->MaxAmmo, 12);
  // A new weapon starts with no ammunition even when it has a maximum; StartGame fills it.
  EXPECT_EQ(weapon->CurrentAmmo, 0);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  // Giving an offset turns centring off. The bare weapon below has no offset and is centred.
  EXPECT_FALSE(weapon->Centered());
  EXPECT_EQ(weapon->OffsetX(), -5);
  EXPECT_EQ(weapon->OffsetY(), 7);
  EXPECT_NEAR(weapon->Scale(), 0.75, 1e-12);
  EXPECT_EQ(weapon->Group(), 2);
  EXPECT_EQ(weapon->Priority, 10.0);
  EXPECT_EQ(weapon->Projectiles().size(), 1u);
  ASSERT_TRUE(weapon->Sequence());
  EXPECT_TRUE(weapon->Sequence()->IsPlaying());

  auto plain = fw::New<Veltane::Weapon>(Element("<weapon/>"));
  EXPECT_TRUE(plain->Centered());
  EXPECT_EQ(plain->DamageType(), "pressure");
  EXPECT_FALSE(plain->Sequence());
}

TEST_F(WeaponTest, SingleShotHurtsWhileItsAnimationPlays) {
  Make("<damage>2</damage>");
  auto early = MakeRecordingBug();
  auto late = MakeRecordingBug();
  view->Attach(early);
  view->Attach(late);
  others = 2;
  Frame(true);
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
  EXPECT_EQ(Shots(), 1);
  // Three touches in one firing hurt the bug once.
  for (int i = 0; i < 3; ++i) weapon->Event_Collision(early);
  EXPECT_EQ(early->calls, std::vector<std::string>{"hurt 2"});
  // Six more steps make 0.3 s, past the 0.2 s animation. Without a repeat period the held button
  // keeps the state at Firing but launches nothing more.
  for (int i = 0; i < 6; ++i) Frame(true);  // the animation has ended; held
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
  // Damage ended with the animation, so a bug touched only now is spared although the state is
  // still Firing.
  weapon->Event_Collision(late);
  EXPECT_TRUE(late->calls.empty());
  Frame(false);
  EXPECT_EQ(weapon->CurrentState(), State::Reloading);
  EXPECT_EQ(weapon->CurrentAmmo, 0);  // unlimited: stays 0
  // Eight steps make 0.4 s, enough for the 0.3 s reload animation to end.
  for (int i = 0; i < 8; ++i) Frame(false);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  // A second click hurts again.
  Frame(true);
  weapon->Event_Collision(early);
  // The new firing forgets whom the last one hit, so the same bug can be hurt again.
  EXPECT_EQ(early->calls.size(), 2u);
}

TEST_F(WeaponTest, RepeatingWeaponFiresOnSchedule) {
  // Steps and period that binary fractions hold exactly.
  Make(R"(<repeat period="0.125"/>)");
  Frame(true, 0.0625);  // click: 1 shot
  for (int i = 0; i < 7; ++i) Frame(true, 0.0625);  // held 0.4375 s: shots at 0.125, 0.25, 0.375
  EXPECT_EQ(Shots(), 4);
  EXPECT_EQ(weapon->CurrentAmmo, 0);
  // This brings the held time to 0.46875 s, short of the shot due at 0.5 s, so letting go adds
  // none.
  Frame(false, 0.03125);  // let go before the next shot is due
  EXPECT_EQ(weapon->CurrentState(), State::Reloading);
  EXPECT_EQ(Shots(), 4);
}

TEST_F(WeaponTest, LimitedAmmunitionIsPaidAndRunsOut) {
  Make(R"(<repeat period="0.125"/><maxammo>10</maxammo>)");
  // The click's shot is not paid for at once; each repeat takes one round. Three rounds therefore
  // give 1 + 3 = 4 shots, and the last repeat ends the firing even though the button is still
  // down.
  weapon->CurrentAmmo = 3;
  Frame(true, 0.0625);
  // The state ends this loop; the count of 20 just keeps a weapon that never stops from hanging
  // the test.
  for (int i = 0; i < 20 && weapon->CurrentState() == State::Firing; ++i) Frame(true, 0.0625);
  // The click's shot and three repeats; the firing ends with the third.
  EXPECT_EQ(Shots(), 4);
  EXPECT_EQ(weapon->CurrentAmmo, 0);
  EXPECT_EQ(weapon->CurrentState(), State::Reloading);
  for (int i = 0; i < 10; ++i) Frame(false);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  // With a maximum set, zero rounds means empty, and the click is refused. A weapon without a
  // maximum also shows 0 but keeps firing.
  Frame(true);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  EXPECT_EQ(Shots(), 4);
}

TEST_F(WeaponTest, SingleShotWithTheLastRoundAndNoReloadAnimation) {
  Make("<maxammo>10</maxammo>", true, false);
  weapon->CurrentAmmo = 1;
  Frame(true);
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
  EXPECT_EQ(weapon->CurrentAmmo, 1);  // paid when the firing ends
  // These 0.25 s outlast the 0.2 s animation. The firing ends, its round is paid, and with no
  // reload animation the weapon goes straight to Idle.
  for (int i = 0; i < 5; ++i) Frame(false);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  EXPECT_EQ(weapon->CurrentAmmo, 0);
  Frame(true);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  EXPECT_EQ(Shots(), 1);
}

TEST_F(WeaponTest, DamageComesOnlyAfterTheDelayAndByType) {
  Make(R"(<repeat period="0.1"/><damage>4</damage><delay-damage>0.5</delay-damage><type>Fire</type>)");
  auto bug = MakeRecordingBug();
  view->Attach(bug);
  others = 1;
  Frame(true);
  for (int i = 0; i < 5; ++i) {
    Frame(true);
    weapon->Event_Collision(bug);
  }
  EXPECT_TRUE(bug->calls.empty());  // 0.3 s into the firing
  // Six more steps bring the firing to 0.55 s after the click, past the delay of 0.5 s. The firing
  // animation ended long before, but a repeating weapon goes on hurting while it is held. Its
  // repeats belong to one firing, so the bug is burnt once.
  for (int i = 0; i < 6; ++i) {
    Frame(true);
    weapon->Event_Collision(bug);
  }
  EXPECT_EQ(bug->calls, std::vector<std::string>{"burn 4"});
  auto boss = fw::New<Veltane::Boss>(Element("<boss><health>100</health></boss>"));
  view->Attach(boss);
  // No frame has passed, so the weapon is still firing and past its delay. The boss just loses
  // health, 100 - 4, whatever the type.
  weapon->Event_Collision(boss);
  EXPECT_DOUBLE_EQ(boss->health, 96);
}

TEST_F(WeaponTest, NoDamageMeansTheWeaponItselfHurtsNothing) {
  Make("");
  auto bug = MakeRecordingBug();
  view->Attach(bug);
  others = 1;
  Frame(true);
  weapon->Event_Collision(bug);
  EXPECT_TRUE(bug->calls.empty());
  // The weapon's own damage and its projectiles are separate: without damage it still launches.
  EXPECT_EQ(Shots(), 1);
}

TEST_F(WeaponTest, NewGameStartsIdleWithFullAmmunition) {
  Make(R"(<repeat period="0.1"/><maxammo>10</maxammo>)");
  weapon->CurrentAmmo = 5;
  Frame(true);
  Frame(true);
  Frame(true);
  ASSERT_EQ(weapon->CurrentState(), State::Firing);
  weapon->StartGame();
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
  EXPECT_EQ(weapon->CurrentAmmo, 10);
  // StartGame resets the weapon but not this helper's memory of the button. Without this line the
  // next frame would count as still held and give no click.
  wasDown = false;
  Frame(true);
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
}

TEST_F(WeaponTest, NegativePeriodMakesNoRepeatsAndEndsOnRelease) {
  Make(R"(<repeat period="-0.1"/>)", true, false);
  Frame(true);
  // Held for 0.5 s, well past the 0.2 s animation, the weapon neither repeats nor stops.
  for (int i = 0; i < 10; ++i) Frame(true);
  EXPECT_EQ(Shots(), 1);
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
  Frame(false);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
}

TEST_F(WeaponTest, WithoutAFiringAnimationTheCurrentOneDecides) {
  // Built by hand because the idle animation from Make loops and would never play out. This one
  // lasts 0.1 s and does not loop.
  weapon = fw::New<Veltane::Weapon>(Element(R"(<weapon><name>stick</name>
      <sequence name="idle" duration="0.1"><frame file="w/idle.png"/></sequence></weapon>)"));
  view->Attach(weapon);
  Frame(true);
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
  for (int i = 0; i < 4; ++i) Frame(true);  // the idle animation has played out
  EXPECT_EQ(weapon->CurrentState(), State::Firing);
  // The firing needs both the animation to be over and the button to be up.
  Frame(false);
  EXPECT_EQ(weapon->CurrentState(), State::Idle);
}

TEST_F(WeaponTest, LeanIsNeverNaN) {
  // The lean is 1.570795 - atan((600 - y) / x). At (100, 500) the ratio is 1 and the arctangent an
  // eighth of a turn. An x of 0 or less counts as directly above the corner, and the corner
  // itself, where the ratio would be 0 / 0, is defined as 0.
  struct Case {
    double x, y;
    double lean;
  } cases[] = {{0, 300, 1.570795 - std::numbers::pi / 2},
               {-20, 300, 1.570795 - std::numbers::pi / 2},
               {100, 600, 1.570795},
               {100, 500, 1.570795 - std::atan(1.0)},
               {0, 600, 0.0}};
  for (const Case& c : cases) {
    const double lean = Veltane::Weapon::Lean(c.x, c.y, 600);
    EXPECT_TRUE(std::isfinite(lean)) << c.x << "," << c.y;
    EXPECT_NEAR(lean, c.lean, 1e-12) << c.x << "," << c.y;
  }
  // Above the corner, to the bit: the quarter turn's small shortfall, not 0.
  EXPECT_EQ(Veltane::Weapon::Lean(0, 300, 600), 1.570795 - std::numbers::pi / 2);
  EXPECT_NE(Veltane::Weapon::Lean(0, 300, 600), 0.0);
  Make("");
  // Puts the weapon on the corner of the 600-high view, so that a whole frame runs through the 0 /
  // 0 case.
  weapon->X = 0;
  weapon->Y = 600;
  Frame(false);
  EXPECT_TRUE(std::isfinite(weapon->Orientation));
}

TEST_F(WeaponTest, IconIsACopyWithItsOwnPlayState) {
  Make("");
  auto a = weapon->GetIcon();
  auto b = weapon->GetIcon();
  // Every call gives a new sequence of equal content, so playing one icon does not move another.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Compare(b), 0);
  ASSERT_TRUE(a->CurrentFrame());
  EXPECT_EQ(a->CurrentFrame()->Width(), 12);
  auto plain = fw::New<Veltane::Weapon>(Element("<weapon/>"));
  // A weapon without an icon returns an empty sequence, not null, so callers can use the result
  // without a check.
  ASSERT_TRUE(plain->GetIcon());
  EXPECT_EQ(plain->GetIcon()->FrameCount(), 0);
}

}  // namespace
}  // namespace ContentTest
