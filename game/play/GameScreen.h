#pragma once
// The play screen of one game, from the first level to the game's end: it
// holds the player's arm, health, arsenal and held weapon, the bugs it has
// spawned, both score records and the pause and round-up overlays. Every
// frame it runs the level (texts, spawning within the limits, the weapon
// switch, the boss bar, the end of the level); the sprites call back into it
// to award kills, captures and points, to bite and to drop and collect
// power-ups. Bugs reach it through their View as BugHost, bosses and
// power-ups as CombatHost.
//
// Made only by Screens::LoadScreen("game"): fw::New, then Constructor with
// the "game" screen element, whose CustomLoad builds the arsenal, the arm,
// the scores and the overlays. One play screen per game.
//
// While any overlay (pause, round-up, game over) is shown the play screen
// does not run: its frames, keys and level clock stand still beneath it.
// Main thread only.

#include "game/combat/CombatHost.h"
#include "game/combat/Level.h"
#include "game/content/Error.h"
#include "game/content/NameTable.h"
#include "game/enemies/BugHost.h"
#include "game/screens/VeltaneScreen.h"

#include "sprites/RBGLImageSequence.h"

#include "framework/base/Ref.h"
#include "framework/system/Timer.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Veltane {

class Arm;
class Boss;
class Bug;
class Powerup;
class RoundupScreen;
class Score;
class Weapon;

class GameScreen : public VeltaneScreen, public BugHost, public CombatHost {
 public:
  GameScreen();
  ~GameScreen() override;

  // Whether the game is paused. Setting a new value shows or hides the
  // pause overlay; setting the value it has does nothing, and neither does
  // pausing a game that is over.
  [[nodiscard]] bool Paused() const override { return mPaused; }
  void SetPaused(bool value);

  // Awards go to Score and to the stretch's score alike; once the game is
  // over (game-over overlay or credits) they change nothing.
  void AwardCapture(const fw::Ref<Bug>& bug) override;
  void AwardKill(const fw::Ref<Boss>& boss) override;
  void AwardKill(const fw::Ref<Bug>& bug) override;
  void AwardPoints(int64_t points);
  // A bite of that bug (nil: a lethal bite). Nothing while Invincible or
  // while the screen is on no canvas.
  void Bite(const fw::Ref<Bug>& bug) override;
  // Applies a collected power-up: ammunition, a new weapon, health, points.
  void GotPowerup(const fw::Ref<Powerup>& powerup) override;
  [[nodiscard]] bool IsLevelComplete();
  // Clears the finished level and starts the next one, or ends the game
  // after the last level (new-high-score window, then the credits).
  void LoadLevel();
  // Ends the game where it stands because its content was refused: no
  // level, no frames, and the game counts as over. The surface shows the
  // message and then the menu.
  void EndForDamagedContent();
  // Holds the weapon (names compared without regard to case): it becomes
  // the cursor and its icon the display's.
  void SetWeapon(const fw::Ref<Weapon>& w);
  void ShowPauseMenu(bool show);
  void ShowRoundup(bool show);
  // May drop one of the level's power-ups where the bug died.
  void SpawnPowerup(const fw::Ref<Bug>& bug) override;
  [[nodiscard]] double CaptureX() const override;
  [[nodiscard]] double CaptureY() const override;

  // The state of play.
  bool bossBarFade = false;
  std::vector<fw::Ref<Bug>> bugs;
  double health = 100.0;
  bool Invincible = false;
  fw::Ref<Level> level;
  bool levelEnd = false;
  double levelStart = 0.0;
  fw::Ref<VeltaneScreen> Pause;
  fw::Ref<RoundupScreen> roundup;
  fw::Ref<Veltane::Score> Score;

  // Read access to the screen's own state.
  [[nodiscard]] double BossBarOpacity() const noexcept { return bossBarOpacity; }
  [[nodiscard]] bool PauseMenuShown() const noexcept { return pauseMenuShown; }
  [[nodiscard]] fw::Ref<Weapon> CurrentWeapon() const noexcept { return weapon; }
  [[nodiscard]] fw::Ref<RBGLSprites::RBGLImageSequence> WeaponIcon() const noexcept { return weaponIcon; }
  // Every weapon name of the catalogue; nil for a weapon not owned.
  [[nodiscard]] const NameTable<fw::Ref<Weapon>>& Weapons() const noexcept { return weapons; }
  // The level's power-up table as the drops have used it up.
  [[nodiscard]] const NameTable<PowerupDrop>& PowerupTable() const noexcept { return mpowerups; }
  [[nodiscard]] fw::Ref<Veltane::Score> CurrentWorldScore() const noexcept { return WorldScore; }
  [[nodiscard]] fw::Ref<Arm> PlayerArm() const noexcept { return armSprite; }
  // Whether the game has ended: game over, or the last level played (from
  // the new-high-score window on, then the credits). An ended game cannot
  // be paused.
  [[nodiscard]] bool IsGameOver() const noexcept;

  // The event handlers, public for the tests that drive them.
  void Event_CustomLoad(const fw::Ref<fw::XmlNode>& node);
  void Event_GameFrame(double dt);
  void Event_GameKey(const std::string& key);
  void Event_GameOverlay(const fw::Ref<RBGL::RBGLGraphics>& g);
  void Event_GameShow();
  void Event_LostFocus();

 private:
  [[nodiscard]] fw::Ref<GameScreen> SelfGame();
  // Runs the screen only while no overlay is shown, and gives the weapon
  // back as the cursor only then.
  void UpdateClock();
  void CheckScripts();
  void ReloadWeapons();
  void AutoSwitchWeapon();
  void EndLevel();
  void ShowCredits();

  fw::Ref<Arm> armSprite;
  // Set when the last level has been played, before the new-high-score
  // window opens; the credits follow.
  bool gameEnded = false;
  double bossBarOpacity = 1.0;
  // The number of the level being played; Score's Level follows it while
  // the game is not over.
  int64_t levelNumber = 0;
  bool mPaused = false;
  NameTable<PowerupDrop> mpowerups;
  bool pauseMenuShown = false;
  fw::Ref<Weapon> weapon;
  fw::Ref<RBGLSprites::RBGLImageSequence> weaponIcon;
  NameTable<fw::Ref<Weapon>> weapons;
  fw::Ref<Veltane::Score> WorldScore;
  // A level whose content is refused while it is built ends the game: the
  // surface shows the message once the show or frame that tried it is
  // over, then the menu.
  void LevelFailed(const Error& error);
};

}  // namespace Veltane
