// Content that the catalogues take at start-up but that is refused when it
// is built later, while a game starts or runs: every place that builds
// content then ends the game with the content message, which names the file
// and what is wrong, and the menu follows with the high scores as they were.
// Nothing of it reaches the crash report. Before the menu was first shown
// (the loading screen going on to it) the refusal is the start-up's own.

#include "PlayFixture.h"

#include "game/content/GameHost.h"
#include "game/content/Images_p.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/Scores.h"
#include "game/screens/VeltaneScreen.h"

#include "sprites/RBGLSprite.h"

#include "framework/system/Application.h"
#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"

#include <functional>

namespace {

using PlayTest::PlayFixture;

// A weapon whose idle frame repeats more often than a sequence may hold.
std::string BrokenWeapon(const std::string& name) {
  return "<weapon><name>" + name + R"(</name><maxammo>5</maxammo>
    <sequence name="icon" duration="0.5"><frame file="weapons/icon.png"/></sequence>
    <sequence name="idle"><frame file="weapons/hand.png" repeat="2147483648"/></sequence></weapon>)";
}

constexpr char kScreens[] =
    "<screen><name>menu</name><button x=\"400\" y=\"300\" text=\"Play\" action=\"game\"/></screen>"
    "<screen><name>pause</name></screen><screen><name>roundup</name></screen>";

class ContentInPlay : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    WritePicture("miscellaneous/button.png", 100, 40, 0x3050A0);
    WritePicture("miscellaneous/button-down.png", 100, 40, 0x203070);
    WritePicture("miscellaneous/button-hover.png", 100, 40, 0x4070D0);
    Veltane::Images::private_Reset();
    Veltane::GameHost::IsWindowActive = [](const fw::Ref<fw::Window>&) { return true; };
    Veltane::Scores::Clear();
    kept = fw::New<Veltane::Score>();
    kept->Name = "Ann";
    kept->Points = 700;
    ASSERT_TRUE(Veltane::Scores::Add(kept));
    scores = CorePreferences::GetPrefsStrValue("SavedScores");
  }

  void TearDown() override {
    Veltane::GameHost::StartFailed.Clear();
    Veltane::GameHost::IsWindowActive.Clear();
    fw::ControlMouse::ClearSimulation();
    fw::Keyboard::ResetState();
    Veltane::Scores::Clear();
    PlayFixture::TearDown();
    Veltane::Images::private_Reset();
  }

  // The screens script with the menu and the play screen's overlays, and
  // these screens besides.
  void WriteScreens(const std::string& more) {
    WriteScript("screens", std::string("<screen><name>game</name>") + PlayTest::kHud + "</screen>" + kScreens + more);
    Veltane::Screens::LoadList();
  }

  // A game surface in a window, with no page yet.
  void MakeSurface() {
    window = fw::New<fw::Window>();
    window->SetSize(800, 600);
    surface = fw::New<Veltane::GameSurface>(window);
    surface->SetBounds(0, 0, 800, 600);
    surface->RaiseOpen();
  }

  // Runs act in the next frame of the play screen, as the sprites' own
  // steps do (a bug's bite, a power-up collected, a level ended).
  void InAFrame(const std::function<void()>& act) {
    auto probe = fw::New<RBGLSprites::RBGLSprite>();
    probe->SetImage(Veltane::LoadPicture("bugs/a.png"));
    probe->X = -500;
    probe->NextFrame = [probe = probe.get(), act](double) {
      probe->NextFrame.Clear();
      act();
    };
    screen->Attach(probe);
    ASSERT_NO_THROW(Step()) << "the error reached the frame clock";
  }

  // The message, the menu after it, and the high scores untouched.
  void ExpectMessageAndMenu(const std::string& lead, const std::vector<std::string>& said) {
    ASSERT_TRUE(fw::Application::RunUntil([&] { return !messages.empty() && !surface->ShowsPlay(); }, 10000))
        << messages.size() << (messages.empty() ? "" : messages[0]) << " play " << surface->ShowsPlay();
    fw::Application::DoEvents();
    ASSERT_EQ(messages.size(), 1u) << "one failure, one message";
    EXPECT_EQ(messages[0].rfind(lead + "\n\n", 0), 0u) << messages[0];
    for (const std::string& part : said) EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
    EXPECT_EQ(surface->Page().Cast<Veltane::VeltaneScreen>()->Name(), "menu");
    EXPECT_EQ(CorePreferences::GetPrefsStrValue("SavedScores"), scores);
    EXPECT_TRUE(Veltane::Scores::Holds(*kept));
  }

  // One frame of the page shown, the mouse at (x, y), held or not.
  void PageFrame(int x, int y, bool down) {
    fw::ControlMouse::SimulatePosition(x, y);
    fw::Mouse::SimulateButton(down);
    now += 1.0e6 / 60.0;
    ASSERT_NO_THROW(surface->Page()->Update(1.0 / 60.0)) << "the error reached the frame clock";
  }

  fw::Ref<Veltane::Score> kept;
  std::string scores;
};

constexpr char kGoOn[] = "The game can't go on: its content is damaged.";

// The click on Play builds the play screen: its starting weapons and its
// overlays.
TEST_F(ContentInPlay, ABrokenStartingWeaponAtPlayShowsTheMessageAndTheMenu) {
  WriteScreens("");
  WriteScript("weapons", PlayTest::Weapon("hand slap", 0) + BrokenWeapon("net") + PlayTest::Weapon("spray", 10));
  Veltane::Weapons::LoadList();
  MakeSurface();
  surface->SetPage(Veltane::Screens::LoadScreen("menu"));
  messages.clear();
  for (bool down : {false, true, true, false, false, false}) PageFrame(400, 300, down);
  ExpectMessageAndMenu(kGoOn, {"Weapon \"net\" of scripts/weapons.xml could not be built:",
                               "Sequence \"idle\" has more than 10000 frames",
                               "weapons/hand.png repeats 2147483648 times"});
}

TEST_F(ContentInPlay, EveryPlaceThatBuildsContentInPlayShowsTheMessageAndTheMenu) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::function<void()> act;  // in a frame of the play screen
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a power-up hands over a weapon that cannot be built",
       [this] {
         WriteScript("weapons", PlayTest::Weapon("hand slap", 0) + PlayTest::Weapon("net", 0) +
                                    PlayTest::Weapon("spray", 10) + BrokenWeapon("zapper"));
         Veltane::Weapons::LoadList();
       },
       [this] { screen->GotPowerup(Veltane::Powerups::LoadPowerup("zapper")->Appear(100, 100)); },
       {"Weapon \"zapper\" of scripts/weapons.xml could not be built:", "more than 10000 frames"}},
      {"a bug drops a power-up whose picture is no picture",
       [this] {
         WriteFile("powerups/broken.png", "this is no picture");
         WriteScript("powerups", R"(<powerup><name>ammo</name><ammo>10</ammo><sequence><frame file="powerups/broken.png"/></sequence></powerup>
           <powerup><name>health</name><health>30</health><sequence><frame file="powerups/broken.png"/></sequence></powerup>
           <powerup><name>zapper</name><weapon>zapper</weapon><sequence><frame file="powerups/p.png"/></sequence></powerup>)");
         Veltane::Powerups::private_Reset();
         Veltane::Powerups::LoadList();
       },
       [this] {
         draws.assign(8, 0.0);
         screen->SpawnPowerup(AddBug("ant"));
       },
       {"of scripts/powerups.xml could not be built:", "Couldn't read picture powerups/broken.png"}},
      {"the lethal bite brings a game-over screen that cannot be built",
       [this] {
         WriteFile("backdrops/broken.png", "this is no picture");
         WriteScreens("<screen><name>game over</name><backdrop path=\"backdrops/broken.png\"/></screen>");
       },
       [this] {
         screen->Invincible = false;
         screen->Bite(nullptr);
       },
       {"Screen \"game over\" of scripts/screens.xml could not be built:",
        "Couldn't read picture backdrops/broken.png"}},
      {"the last level ends in credits that cannot be built",
       [this] {
         WriteFile("backdrops/broken.png", "this is no picture");
         WriteScreens("<screen><name>credits</name><backdrop path=\"backdrops/broken.png\"/></screen>");
       },
       [this] {
         screen->LoadLevel();
         screen->LoadLevel();
         screen->LoadLevel();
       },
       {"Screen \"credits\" of scripts/screens.xml could not be built:", "backdrops/broken.png"}},
      {"the weapons script, saved again, is reloaded with a weapon that cannot be built",
       [this] {
         TouchScript("weapons", PlayTest::Weapon("hand slap", 0) + BrokenWeapon("net") +
                                    PlayTest::Weapon("spray", 10) + PlayTest::Weapon("zapper", 5));
       },
       [] {},
       {"Weapon \"net\" of scripts/weapons.xml could not be built:", "more than 10000 frames"}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    WriteScreens("<screen><name>game over</name></screen><screen><name>credits</name></screen>");
    NewGame();
    screen->Invincible = true;
    // Past the level's opening, so that the frame gets to its scripts.
    Steps(4 * 60);
    ASSERT_TRUE(screen->level);
    c.damage();
    messages.clear();
    InAFrame(c.act);
    EXPECT_FALSE(screen->Running()) << "nothing of the game goes on under the message";
    EXPECT_TRUE(screen->IsGameOver()) << "the box taking the focus must not pause it";
    EXPECT_TRUE(messages.empty()) << "the message waits until the frame is over";
    ExpectMessageAndMenu(kGoOn, c.said);
  }
}

// While the loading screen goes on to the menu the game has not started:
// a menu that cannot be built is the start-up's refusal, with no menu to
// go back to.
TEST_F(ContentInPlay, AMenuThatCannotBeBuiltAfterLoadingIsTheStartUpsRefusal) {
  WriteFile("backdrops/broken.png", "this is no picture");
  WriteScript("screens", "<screen><name>loading</name><skip>yes</skip></screen>"
                         "<screen><name>menu</name><backdrop path=\"backdrops/broken.png\"/></screen>");
  Veltane::Screens::LoadList();
  std::vector<std::string> refused;
  Veltane::GameHost::StartFailed = [&refused](const Veltane::Error& e) { refused.push_back(e.FullMessage()); };
  MakeSurface();
  surface->SetPage(Veltane::Screens::LoadScreen("loading"));
  messages.clear();
  for (int i = 0; i < 3 && refused.empty(); ++i) PageFrame(0, 0, false);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Screen \"menu\" of scripts/screens.xml could not be built:"), std::string::npos)
      << refused[0];
  EXPECT_NE(refused[0].find("backdrops/broken.png"), std::string::npos) << refused[0];
  fw::Application::DoEvents();
  EXPECT_TRUE(messages.empty()) << "the start-up's refusal says it, not the game";
  EXPECT_TRUE(surface->Page().As<Veltane::LoadingScreen>());
}

}  // namespace
