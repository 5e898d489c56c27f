// Every level of the shipped scripts, played to its end on the test clock
// by a player who swats each bug the moment it can be reached on the field
// (and the boss alike) and takes no harm: no level may keep that player
// waiting long with nothing to hit, whether for a bug off the field, one
// that cannot be reached, or a factory that starts late.

#include "game/combat/Boss.h"
#include "game/combat/Level.h"
#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/Images_p.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"
#include "game/play/GameScreen.h"
#include "game/play/GameSurface.h"
#include "game/play/HUD.h"
#include "game/play/HUD_p.h"
#include "tests/game/assets/ShippedContentFixture.h"
#include "game/play/Screens.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/Score.h"

#include "core/CorePreferences.h"

#include "framework/files/FolderItem.h"
#include "framework/base/Random.h"
#include "framework/base/System.h"
#include "framework/controls/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// The longest a level may leave that player with nothing on the field, in
// seconds of game time. The scripts' longest spawn period is 10 s; a bug
// flying in from outside takes a few seconds more.
constexpr double kLongestWait = 15.0;
// The longest step the screens take.
constexpr double kStep = 1.0 / 15.0;

class ShippedLevels : public GameTest::ShippedContentFixture {
 protected:
  void SetUp() override {
    ShippedContentFixture::SetUp();
    now = 1.0e9;
    fw::System::SetClock([this] { return now; });
    LoadEverything();
    CorePreferences::SetPrefsDefaultValue("EnableCheats", false);
  }
  void TearDown() override {
    if (game) {
      game->Stop();
      game->Clear();
    }
    game = nullptr;
    surface = nullptr;
    window = nullptr;
    Veltane::SetRandomSource({});
    fw::System::SetClock({});
    ShippedContentFixture::TearDown();
  }

  // A bug the player's weapons can hit now: alive, taking part in
  // collisions, and on the playfield.
  static bool Reachable(const fw::Ref<Veltane::Bug>& bug) {
    return !bug->dead && bug->Group() != 0 && bug->X >= 0 && bug->X < 800 && bug->Y >= 0 && bug->Y < 600;
  }

  // Plays a whole game with that seed; per level, the longest stretch of
  // game time with nothing to hit while the level ran.
  std::map<int64_t, double> Play(uint32_t seed) {
    fw::Random random(seed);
    Veltane::SetRandomSource([&random] { return random.Number(); });
    window = fw::New<fw::Window>();
    window->SetSize(800, 600);
    surface = fw::New<Veltane::GameSurface>(window);
    surface->SetBounds(0, 0, 800, 600);
    surface->RaiseOpen();
    surface->SetVisible(false);
    game = Veltane::Screens::LoadScreen("game").Cast<Veltane::GameScreen>();
    surface->SetPage(game);
    game->Invincible = true;
    std::map<int64_t, double> longest;
    int64_t level = game->Score->Level;
    double lastSeen = game->RunTime;
    // No level of the scripts runs for 10 minutes.
    double limit = game->RunTime + 600.0;
    bool ended = false;
    while (!ended && !game->IsGameOver() && game->RunTime < limit) {
      if (game->roundup && game->roundup->Visible()) {
        game->ShowRoundup(false);
        game->LoadLevel();
      }
      if (game->Score->Level != level) {
        level = game->Score->Level;
        lastSeen = game->RunTime;
        limit = game->RunTime + 600.0;
      }
      now += kStep * 1.0e6;
      if (game->Running()) game->Update(kStep);
      if (!game->level) break;
      const bool opening = game->level->startText->Started() && !game->level->startText->Finished();
      bool seen = opening || game->levelEnd || game->IsLevelComplete();
      for (const fw::Ref<Veltane::Bug>& bug : std::vector<fw::Ref<Veltane::Bug>>(game->bugs)) {
        if (!Reachable(bug)) continue;
        seen = true;
        bug->Hurt(1000.0);
      }
      const fw::Ref<Veltane::Boss> boss = game->level->boss;
      if (boss && !boss->Dead && boss->Group() != 0) {
        seen = true;
        boss->Hurt(1000.0);
      }
      if (seen) lastSeen = game->RunTime;
      longest[level] = std::max(longest[level], game->RunTime - lastSeen);
      // Past the last level come the high-score window and the credits.
      ended = level == Veltane::Levels::Count() && game->IsLevelComplete();
    }
    EXPECT_TRUE(ended) << "seed " << seed << ": the game did not end, level " << level;
    return longest;
  }

  double now = 0;
  fw::Ref<fw::Window> window;
  fw::Ref<Veltane::GameSurface> surface;
  fw::Ref<Veltane::GameScreen> game;
};

TEST_F(ShippedLevels, NoLevelLeavesAPlayerLongWithNothingToHit) {
  for (uint32_t seed : {2u, 5u}) {
    const std::map<int64_t, double> longest = Play(seed);
    EXPECT_EQ(static_cast<int64_t>(longest.size()), Veltane::Levels::Count()) << "seed " << seed;
    for (const auto& [level, wait] : longest)
      EXPECT_LE(wait, kLongestWait) << "seed " << seed << ": level " << level << " left nothing to hit for " << wait
                                    << " s";
    TearDown();
    SetUp();
  }
}

}  // namespace
