#pragma once
// The world every play-screen test runs in: a resources folder of its own
// with small pictures and scripts written by the test (three levels, four
// weapons, three bug kinds, two power-ups, the screens), the catalogues
// loaded from it, the test clock, the game's random source replaced by
// scripted draws (then a seeded generator), and a game surface in a window
// for the play screen to be shown on. Frames are stepped by hand.

#include "tests/game/GameFixture.h"

#include "game/combat/Boss.h"
#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerup.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapon.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/Error.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/play/Catalogues.h"
#include "game/play/GameScreen.h"
#include "game/play/GameSurface.h"
#include "game/play/HUD.h"
#include "game/play/HUD_p.h"
#include "game/play/Screens.h"
#include "game/screens/Score.h"
#include "game/screens/wndNewHighScore.h"

#include "core/CorePreferences.h"

#include "framework/files/FolderItem.h"
#include "framework/controls/MessageBox.h"
#include "framework/controls/MessageDialog.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Random.h"
#include "framework/controls/PushButton.h"
#include "framework/base/System.h"
#include "framework/system/Timer.h"
#include "framework/controls/Window.h"
#include "tests/common/TestWav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PlayTest {

// A harmful kind (it has an "attack" sequence); pictures are 40 x 20.
inline std::string Kind(const std::string& name, bool harmful, const std::string& extra = "") {
  std::string text = "<bug><name>" + name + "</name>";
  text += R"(<sequence name="flying" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
    <sequence name="crawling" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
    <sequence name="death" duration="0.3"><frame file="bugs/b.png"/></sequence>
    <health>1</health><attack-pattern>fly</attack-pattern><points kill="5" capture="7"/>)";
  if (harmful) text += R"(<sequence name="attack" duration="0.5"><frame file="bugs/b.png"/></sequence>)";
  return text + extra + "</bug>";
}

inline std::string Weapon(const std::string& name, double maxAmmo) {
  return "<weapon><name>" + name + "</name><maxammo>" + std::to_string(maxAmmo) +
         R"(</maxammo><sequence name="icon" duration="0.5"><frame file="weapons/icon.png"/><frame file="weapons/icon2.png"/></sequence>
    <sequence name="idle"><frame file="weapons/hand.png"/></sequence></weapon>)";
}

// A level: its body goes between the tags.
inline std::string Level(const std::string& body) {
  return "<level><backdrop>backdrops/one.png</backdrop>" + body + "</level>";
}

inline const char* kHud = R"(<hud>
  <weapon-pickup-position x="40" y="-40"/>
  <weapon-key-position x="40" y="-10"/>
  <health-pickup-position x="100" y="20"/>
  <bug-pickup-position x="-40" y="20"/>
  <points-pickup-position x="300" y="20"/>
  <ammo-bar path="interface/ammo.png" x="80" y="-30"/>
  <unlimited-ammo path="interface/unlimited.png"/>
  <health-bar path="interface/healthbar.png" x="120" y="10"/>
  <boss-panel path="interface/panel.png" x="200" y="-80"/>
  <boss-health path="interface/bossbar.png" x="210" y="-70"/>
  <boss-name-position x="400" y="-50" centered="yes"/>
  <points-text-position x="20" y="30"/>
</hud>)";

class PlayFixture : public GameTest::GameFixture {
 protected:
  PlayFixture() : GameFixture(7) {}

  void SetUp() override {
    GameFixture::SetUp();
    now = 1.0e9;
    fw::System::SetClock([this] { return now; });
    for (const char* p : {"bugs/a.png", "bugs/b.png", "weapons/hand.png", "powerups/p.png"}) WritePicture(p, 40, 20, 0x808080);
    WritePicture("weapons/icon.png", 32, 32, 0x00FF00);
    WritePicture("weapons/icon2.png", 32, 32, 0xFF0000);
    WritePicture("miscellaneous/arm.png", 300, 120, 0xC09070);
    WritePicture("miscellaneous/pointer.png", 16, 16, 0xFFFFFF);
    WritePicture("miscellaneous/splat.png", 80, 80, 0x102030);
    WritePicture("miscellaneous/blood.png", 30, 30, 0x900000);
    WritePicture("backdrops/one.png", 80, 60, 0x203040);
    WritePicture("interface/health.png", 20, 20, 0xFF00FF);
    WritePicture("interface/points.png", 20, 20, 0xFFFF00);
    WritePicture("interface/bug.png", 20, 20, 0x00FFFF);
    WritePicture("interface/ammo.png", 100, 10, 0xFFFFFF);
    WritePicture("interface/unlimited.png", 100, 10, 0xFFFFFF);
    WritePicture("interface/healthbar.png", 101, 10, 0xFFFFFF);
    WritePicture("interface/panel.png", 200, 40, 0xFFFFFF);
    WritePicture("interface/bossbar.png", 180, 10, 0xFFFFFF);
    CorePreferences::SetPrefsDefaultValue("EnableCheats", false);
    CorePreferences::SetPrefsDefaultValue("AutoSwitchWeapon", true);

    WriteScript("screens", std::string("<screen><name>game</name><music path=\"music/game.wav\"/>") + kHud +
                               "</screen><screen><name>pause</name><music path=\"music/pause.wav\"/></screen>"
                               "<screen><name>roundup</name></screen><screen><name>game over</name></screen>"
                               "<screen><name>credits</name><music path=\"music/credits.wav\"/></screen>");
    WriteScript("bugs", Kind("ant", true, "<damage>30</damage>") + Kind("moth", false) + Kind("wasp", true));
    WriteScript("weapons", Weapon("hand slap", 0) + Weapon("net", 0) + Weapon("spray", 10) + Weapon("zapper", 5));
    WriteScript("powerups", R"(<powerup><name>ammo</name><ammo>10</ammo><sequence><frame file="powerups/p.png"/></sequence></powerup>
      <powerup><name>health</name><health>30</health><sequence><frame file="powerups/p.png"/></sequence></powerup>
      <powerup><name>zapper</name><weapon>zapper</weapon><ammo>3</ammo><health>5</health><points>50</points><sequence><frame file="powerups/p.png"/></sequence></powerup>)");
    WriteScript("levels", Level("<music path=\"music/one.wav\"/><bug name=\"ant\" count=\"3\"/>"
                                "<powerup name=\"ammo\" probability=\"0.5\" max=\"2\"/><powerup name=\"health\"/>") +
                              Level("<music path=\"music/two.wav\"/><bug name=\"wasp\" count=\"2\"/>") +
                              Level("<music path=\"music/three.wav\"/><bug name=\"ant\" count=\"1\"/>"));
    Veltane::Catalogues::LoadAll();
    fw::SetMessageBoxSink([this](std::string_view text) { messages.emplace_back(text); });
    fw::SetMessageDialogResponder([this](fw::MessageDialog& d) {
      questions.push_back(d.Message);
      runningDuringQuestion = screen && screen->Running();
      now += questionSeconds * 1.0e6;
      return answers.empty() || answers.front() ? d.ActionButton : d.CancelButton;
    });
    // A game that reaches its end with points opens the new-high-score
    // window and waits in its event loop; nobody sits at the test's
    // display, so the window is cancelled from that loop. Tests that answer
    // it themselves switch this off.
    highScoreCanceller.SetPeriod(10);
    highScoreCanceller.Action = [this] {
      if (!cancelHighScores) return;
      const fw::Ref<Veltane::wndNewHighScore> open = Veltane::NewHighScore::Current();
      if (!open || !open->Visible()) return;
      ++highScoresCancelled;
      open->btnCancel()->Push();
    };
    highScoreCanceller.SetRunMode(fw::Timer::RunModes::Multiple);
  }

  void TearDown() override {
    highScoreCanceller.SetRunMode(fw::Timer::RunModes::Off);
    surface = nullptr;
    window = nullptr;
    if (screen) {
      screen->Stop();
      screen->Clear();
    }
    screen = nullptr;
    fw::SetMessageBoxSink({});
    fw::SetMessageDialogResponder({});
    CorePreferences::SetPrefsDefaultValue("EnableCheats", false);
    Veltane::HUD::private_Reset();
    fw::System::SetClock({});
    GameFixture::TearDown();
  }

  // A short mono tone as a WAV file.
  void WriteSound(const std::string& path) { WriteFile(path, testwav::MonoWav(0.1)); }

  // "scripts/<name>.xml" with its root element around the records.
  void WriteScript(const std::string& name, const std::string& records) {
    WriteFile("scripts/" + name + ".xml", "<?xml version=\"1.0\"?>\n<" + name + ">" + records + "</" + name + ">\n");
  }

  // Rewrites a script with a later modification time, as an editor would.
  void TouchScript(const std::string& name, const std::string& records) {
    WriteScript(name, records);
    const std::filesystem::path full = std::filesystem::path(root) / ("scripts/" + name + ".xml");
    std::filesystem::last_write_time(full, std::filesystem::last_write_time(full) + std::chrono::seconds(5));
  }

  // A new play screen; shown on a game surface unless show is false.
  fw::Ref<Veltane::GameScreen> NewGame(bool show = true) {
    screen = Veltane::Screens::LoadScreen("game").Cast<Veltane::GameScreen>();
    if (show) {
      window = fw::New<fw::Window>();
      window->SetSize(800, 600);
      surface = fw::New<Veltane::GameSurface>(window);
      surface->SetBounds(0, 0, 800, 600);
      surface->RaiseOpen();
      surface->SetPage(screen);
    }
    return screen;
  }

  // One frame of the play screen when it runs (a stopped screen gets none).
  void Step(double dt = 1.0 / 60.0) {
    now += dt * 1.0e6;
    if (screen->Running()) screen->Update(dt);
  }
  void Steps(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) Step(dt);
  }

  // A new bug of the kind, attached to the play screen and listed in it.
  fw::Ref<Veltane::Bug> AddBug(const std::string& kind) {
    fw::Ref<Veltane::Bug> bug = Veltane::Bugs::LoadBug(kind)->NewInstance(nullptr);
    screen->Attach(bug);
    screen->bugs.push_back(bug);
    return bug;
  }

  fw::Ref<Veltane::Weapon> Owned(const std::string& name) {
    const fw::Ref<Veltane::Weapon>* entry = screen->Weapons().Find(name);
    return entry ? *entry : nullptr;
  }

  double now = 0;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  double questionSeconds = 0;
  bool runningDuringQuestion = false;
  bool cancelHighScores = true;
  int highScoresCancelled = 0;
  fw::Timer highScoreCanceller;
  fw::Ref<fw::Window> window;
  fw::Ref<Veltane::GameSurface> surface;
  fw::Ref<Veltane::GameScreen> screen;
};

}  // namespace PlayTest
