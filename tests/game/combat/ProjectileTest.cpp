// Projectiles: launch from the weapon's position, scale and rotation, the
// flight over the lifespan, and damage to each sprite at most once.

#include "../content/ContentFixture.h"
#include "../content/ContentSprites.h"

#include "game/combat/Boss.h"
#include "game/combat/Projectile.h"

#include "sprites/RBGLSpriteView.h"

#include <cmath>
#include <numbers>

namespace ContentTest {
namespace {

// Launches projectiles from a plain sprite that stands in for the weapon and steps them by hand.
// Fire makes a new projectile from the template, places it by the weapon's position, scale and
// rotation, and attaches it to the weapon's view. Update then moves, scales and fades it until its
// lifespan detaches it, while Collision passes its damage to the sprite it touches. The weapon's
// scale of 0.75, group 2 and priority 10 are the numbers behind the expected values.
class ProjectileTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    WritePicture("bugs/a.png", 10, 10);
    WritePicture("p/shot.png", 4, 4);
    view = fw::New<RBGLSprites::RBGLSpriteView>(800, 600);
    weapon = fw::New<RBGLSprites::RBGLSprite>();
    weapon->X = 400;
    weapon->Y = 300;
    weapon->SetScale(0.75);
    weapon->SetGroup(2);
    weapon->Priority = 10;
    view->Attach(weapon);
  }
  void TearDown() override {
    view->Clear();
    ContentFixture::TearDown();
  }

  static fw::Ref<Veltane::Projectile> Template(const std::string& inner) {
    return fw::New<Veltane::Projectile>(
        Element(R"(<projectile><sequence loop="true"><frame file="p/shot.png"/></sequence>)" + inner + "</projectile>"));
  }

  fw::Ref<RBGLSprites::RBGLSpriteView> view;
  fw::Ref<RBGLSprites::RBGLSprite> weapon;
};

TEST_F(ProjectileTest, WorkedExample) {
  auto shot = Template(R"(<damage>1</damage><offset x="20" y="-40"/><velocity x="0" y="-300"/>
                          <scale from="1" to="2"/><lifespan>0.5</lifespan>)");
  // The one draw picks the starting rotation as a share of a full turn: 0.25 * 2 * 3.14159. The
  // tolerance of 1e-12 is tight enough to tell that constant from a more exact pi.
  draws = {0.25};
  fw::Ref<Veltane::Projectile> p = shot->Fire(weapon);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->View(), view);
  // The offset is multiplied by the weapon's scale: X = 400 + 20 * 0.75 and Y = 300 - 40 * 0.75.
  // The velocity is not, so vy stays -300.
  EXPECT_NEAR(p->X, 415, 1e-9);
  EXPECT_NEAR(p->Y, 270, 1e-9);
  EXPECT_NEAR(p->Scale(), 0.75, 1e-9);
  EXPECT_NEAR(p->Orientation, 3.14159 * 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(p->Opacity, 1.0);
  EXPECT_TRUE(p->Centered());
  EXPECT_EQ(p->Group(), 2);
  // One below the weapon's priority of 10.
  EXPECT_EQ(p->Priority, 9);
  EXPECT_NEAR(p->vx, 0, 1e-9);
  EXPECT_NEAR(p->vy, -300, 1e-9);
  ASSERT_TRUE(p->Sequence());
  EXPECT_TRUE(p->Sequence()->IsPlaying());
  // The projectile plays a sequence equal in content to the template's.
  EXPECT_EQ(p->Sequence()->Compare(shot->TemplateSequence()), 0);
  // At half the lifespan Y = 270 - 300 * 0.25 = 195. The scale is 0.75 * 1.5 = 1.125, since the
  // record's 1 to 2 multiplies the weapon's scale, and the opacity has fallen evenly from 1 to
  // 0.5.
  p->Update(0.25);
  EXPECT_NEAR(p->Y, 195, 1e-9);
  EXPECT_NEAR(p->Scale(), 1.125, 1e-9);
  EXPECT_NEAR(p->Opacity, 0.5, 1e-9);
  // Reaching the lifespan exactly is enough to remove the projectile; the scale and opacity still
  // get their end values first.
  p->Update(0.25);
  EXPECT_NEAR(p->Scale(), 1.5, 1e-9);
  EXPECT_NEAR(p->Opacity, 0.0, 1e-9);
  EXPECT_FALSE(p->View());
}

TEST_F(ProjectileTest, LaunchFollowsTheWeaponsRotationAndTheOffsetItsScale) {
  auto shot = Template(R"(<offset x="20" y="-40"/><velocity x="0" y="-300"/><lifespan>1</lifespan>)");
  // With y pointing down, a quarter turn takes (x, y) to (-y, x). The scaled offset (15, -30)
  // becomes (30, 15), and the velocity (0, -300) becomes (300, 0). The random starting rotation
  // has no part in this.
  weapon->Orientation = std::numbers::pi / 2;
  fw::Ref<Veltane::Projectile> p = shot->Fire(weapon);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->X, 430, 1e-9);
  EXPECT_NEAR(p->Y, 315, 1e-9);
  EXPECT_NEAR(p->vx, 300, 1e-9);
  EXPECT_NEAR(p->vy, 0, 1e-9);
  // Without a scale element the weapon's scale stays for the whole life.
  p->Update(0.5);
  EXPECT_NEAR(p->Scale(), 0.75, 1e-9);
  EXPECT_NEAR(p->X, 580, 1e-9);
}

TEST_F(ProjectileTest, DefaultsAndHarmlessProjectiles) {
  auto shot = Template("");
  EXPECT_EQ(shot->damage, 0.0);
  EXPECT_EQ(shot->type, "pressure");
  EXPECT_EQ(shot->lifespan, 0.0);
  EXPECT_EQ(shot->scalefrom, 1.0);
  EXPECT_EQ(shot->scaleto, 1.0);
  fw::Ref<Veltane::Projectile> p = shot->Fire(weapon);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Group(), 0);  // no damage: takes part in no collision
  auto bug = MakeRecordingBug();
  view->Attach(bug);
  // Collision is called directly here, so the zero damage has to be handled there too and not just
  // by the group.
  p->Collision(bug);
  EXPECT_TRUE(bug->calls.empty());
  p->Update(1.0 / 60);  // lifespan 0: gone at its first update
  EXPECT_FALSE(p->View());
}

TEST_F(ProjectileTest, WithoutASequenceNothingIsLaunchedAndTheWeaponStands) {
  auto shot = fw::New<Veltane::Projectile>(Element("<projectile><damage>3</damage></projectile>"));
  // A null result is the normal answer when there is nothing to show.
  EXPECT_FALSE(shot->Fire(weapon));
  // The projectile joins the weapon's view, so a weapon that is in no view cannot launch one.
  auto detached = fw::New<RBGLSprites::RBGLSprite>();
  EXPECT_FALSE(Template("")->Fire(detached));
}

TEST_F(ProjectileTest, DamageKindByTypeAndEachSpriteOnce) {
  // The type is compared without regard to case. Electric burns just as fire does, and a type the
  // code does not know, such as "laser", hurts in the ordinary way.
  struct Case {
    const char* type;
    const char* call;
  } cases[] = {{"fire", "burn 2"},    {"FIRE", "burn 2"},       {"Electric", "burn 2"}, {"poison", "poison 2"},
               {"capture", "capture 2"}, {"pressure", "hurt 2"}, {"laser", "hurt 2"}};
  for (const Case& c : cases) {
    auto shot = Template(std::string("<damage>2</damage><lifespan>1</lifespan><type>") + c.type + "</type>");
    fw::Ref<Veltane::Projectile> first = shot->Fire(weapon);
    fw::Ref<Veltane::Projectile> second = shot->Fire(weapon);
    std::vector<fw::Ref<RecordingBug>> bugs;
    for (int i = 0; i < 3; ++i) {
      bugs.push_back(MakeRecordingBug());
      view->Attach(bugs.back());
    }
    // Three frames of contact with three bugs make nine collisions but one hit per bug.
    for (int frame = 0; frame < 3; ++frame)
      for (const auto& bug : bugs) first->Collision(bug);
    // Each projectile remembers its own hits, so the second one can hurt a bug the first has
    // already hit: bugs[0] ends with two calls.
    second->Collision(bugs[0]);
    for (const auto& bug : bugs) EXPECT_EQ(bug->calls.size(), bug == bugs[0] ? 2u : 1u) << c.type;
    EXPECT_EQ(bugs[0]->calls.front(), c.call) << c.type;
    EXPECT_TRUE(first->View());  // a hit does not stop it
  }
}

TEST_F(ProjectileTest, TheBossIsHurtWhateverTheType) {
  auto shot = Template("<damage>5</damage><lifespan>1</lifespan><type>capture</type>");
  auto boss = fw::New<Veltane::Boss>(Element("<boss><health>100</health></boss>"));
  view->Attach(boss);
  view->RunTime = 1.0;
  fw::Ref<Veltane::Projectile> p = shot->Fire(weapon);
  // The second collision adds nothing: 100 - 5 = 95, and the capture type plays no part.
  p->Collision(boss);
  p->Collision(boss);
  EXPECT_DOUBLE_EQ(boss->health, 95.0);
}

TEST_F(ProjectileTest, TwoTemplatesLaunchInDocumentOrder) {
  auto a = Template("<offset x='1'/><lifespan>1</lifespan>");
  auto b = Template("<offset x='2'/><lifespan>1</lifespan>");
  fw::Ref<Veltane::Projectile> pa = a->Fire(weapon);
  fw::Ref<Veltane::Projectile> pb = b->Fire(weapon);
  // Each launch uses its own template's offset at scale 0.75: 400 + 0.75 and 400 + 1.5.
  EXPECT_NEAR(pa->X, 400.75, 1e-9);
  EXPECT_NEAR(pb->X, 401.5, 1e-9);
}

}  // namespace
}  // namespace ContentTest
