#pragma once
// The world every enemies test runs in: a resources folder of its own with
// the pictures the bugs and effects need and a bugs script written by the
// test, the game's random source replaced by scripted draws (then a seeded
// generator), and a plain sprite view standing in for the play screen.
// Frames are stepped by hand with fixed time steps.

#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bug.h"
#include "game/enemies/BugHost.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"

#include "tests/game/GameFixture.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteView.h"

#include "framework/files/FolderItem.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace EnemiesTest {

// The arm zone of an 800 x 600 play screen: x 300 to 800, y 470 to 500.
class TestArm final : public RBGLSprites::RBGLSprite {
 public:
  bool IntersectingPoint(double x, double y) override { return x >= 300 && x <= 800 && y >= 470 && y <= 500; }
};

// The play screen's side of the bug contract, recording what the bugs ask.
class TestScreen final : public RBGLSprites::RBGLSpriteView, public Veltane::BugHost {
 public:
  TestScreen() : RBGLSprites::RBGLSpriteView(800, 600) {
    arm = fw::New<TestArm>();
    ArmLeft = 300;
    ArmTop = 470;
    ArmWidth = 500;
    ArmHeight = 30;
  }
  [[nodiscard]] bool Paused() const override { return paused; }
  void Bite(const fw::Ref<Veltane::Bug>& bug) override {
    events.push_back("bite");
    biteTimes.push_back(RunTime);
    lastAttackAtBite = bug->lastAttack;
  }
  void AwardKill(const fw::Ref<Veltane::Bug>& bug) override { events.push_back("kill " + bug->name); }
  void AwardCapture(const fw::Ref<Veltane::Bug>& bug) override { events.push_back("capture " + bug->name); }
  void SpawnPowerup(const fw::Ref<Veltane::Bug>& bug) override { events.push_back("powerup " + bug->name); }
  [[nodiscard]] double CaptureX() const override { return 40.0; }
  [[nodiscard]] double CaptureY() const override { return 560.0; }

  bool paused = false;
  std::vector<std::string> events;
  std::vector<double> biteTimes;
  double lastAttackAtBite = -1.0;
};

// A kind with every animation the game asks for; pictures are 40 x 20.
inline const char* kFullKind = R"(
  <bug>
    <name>NAME</name>
    <sequence name="flying" loop="true" duration="0.2"><frame file="bugs/a.png"/><frame file="bugs/b.png"/></sequence>
    <sequence name="crawling" loop="true" duration="0.2"><frame file="bugs/a.png"/><frame file="bugs/b.png"/></sequence>
    <sequence name="descending" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
    <sequence name="hovering" loop="true" duration="0.2"><frame file="bugs/a.png"/><frame file="bugs/b.png"/></sequence>
    <sequence name="attack" duration="0.5"><frame file="bugs/c.png"/><frame file="bugs/d.png"/></sequence>
    <sequence name="death" duration="0.3"><frame file="bugs/d.png"/><frame file="bugs/c.png"/></sequence>
    <health>3</health>
    <attack-pattern>PATTERN</attack-pattern>
    <points kill="5" capture="7"/>
  </bug>)";

class EnemiesFixture : public GameTest::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WritePicture("bugs/a.png", 40, 20, 0x202020);
    WritePicture("bugs/b.png", 40, 20, 0x404040);
    WritePicture("bugs/c.png", 40, 20, 0x606060);
    WritePicture("bugs/d.png", 40, 20, 0x808080);
    WritePicture("miscellaneous/splat.png", 80, 80, 0x102030);
    WritePicture("miscellaneous/smear.png", 64, 16, 0x302010);
    WritePicture("weapons/06-flamethrower/animation/smoke.png", 16, 16, 0x505050);
    screen = fw::New<TestScreen>();
  }

  void TearDown() override {
    screen->Clear();
    // The test's kinds must not stand in for the game's in later tests.
    GameFixture::TearDown();
  }

  // A bugs script of the given records, loaded into the catalogue.
  void LoadScript(const std::string& records) {
    WriteFile("scripts/bugs.xml", "<?xml version=\"1.0\"?>\n<bugs>" + records + "</bugs>\n");
    Veltane::Bugs::LoadList();
  }

  // kFullKind with a name and a pattern, plus extra elements before </bug>.
  static std::string Kind(const std::string& name, const std::string& pattern, const std::string& extra = "") {
    std::string text = kFullKind;
    text.replace(text.find("NAME"), 4, name);
    text.replace(text.find("PATTERN"), 7, pattern);
    text.insert(text.rfind("</bug>"), extra);
    return text;
  }

  // A clone of the kind, attached to the screen.
  fw::Ref<Veltane::Bug> Spawn(const std::string& name) {
    fw::Ref<Veltane::Bug> templateBug = Veltane::Bugs::LoadBug(name);
    fw::Ref<Veltane::Bug> bug = templateBug->Creator() ? templateBug : templateBug->NewInstance(nullptr);
    screen->Attach(bug);
    return bug;
  }

  // Steps the screen n frames of dt seconds each.
  void Step(int frames, double dt = 1.0 / 60.0) {
    for (int k = 0; k < frames; ++k) screen->Update(dt);
  }

  [[nodiscard]] bool Attached(const fw::Ref<RBGLSprites::RBGLSprite>& sprite) const {
    return sprite->View().get() == screen.get();
  }

  fw::Ref<TestScreen> screen;
};

}  // namespace EnemiesTest
