#include "game/play/GameScreen.h"

#include "game/play/HUD.h"
#include "game/play/ModalHold.h"

#include "game/combat/Boss.h"
#include "game/combat/Level.h"
#include "game/combat/Levels.h"
#include "game/combat/Powerup.h"
#include "game/combat/Powerups.h"
#include "game/combat/Weapon.h"
#include "game/combat/Weapons.h"
#include "game/content/EndText.h"
#include "game/content/GameHost.h"
#include "game/content/Error.h"
#include "game/content/StartText.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Splat.h"
#include "game/play/Arm.h"
#include "game/play/Screens.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/RoundupScreen.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/Score.h"
#include "game/screens/wndNewHighScore.h"

#include "core/CorePreferences.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/base/Color.h"
#include "framework/controls/MessageBox.h"
#include "framework/controls/MessageDialog.h"
#include "framework/base/System.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace Veltane {

namespace {

// The spawning limits of a frame, both tested against the counts taken
// before the frame's spawns.
constexpr std::size_t kMaxBugs = 40;
constexpr std::size_t kMaxHarmless = 9;
constexpr double kFullHealth = 100.0;

// The position of the name in the list, letter case ignored; -1 when absent.
int64_t IndexOf(const std::vector<std::string>& list, const std::string& name) {
  const std::string folded = FoldCase(name);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (FoldCase(list[i]) == folded) return static_cast<int64_t>(i);
  return -1;
}

// A weapon that can be held: owned, and with ammunition left or unlimited.
bool Usable(const fw::Ref<Weapon>* entry) {
  return entry && *entry && ((*entry)->CurrentAmmo > 0 || (*entry)->MaxAmmo == 0);
}

bool CheatsEnabled() { return CorePreferences::GetPrefsBoolValue("EnableCheats", "", false); }

}  // namespace

GameScreen::GameScreen() {
  VeltaneScreen::CustomLoad = [this](const fw::Ref<fw::XmlNode>& node) { Event_CustomLoad(node); };
  VeltaneScreen::NextFrame = [this](double dt) { Event_GameFrame(dt); };
  VeltaneScreen::KeyDown = [this](const std::string& key) { Event_GameKey(key); };
  VeltaneScreen::PaintOverlay = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_GameOverlay(g); };
  VeltaneScreen::Show = [this] { Event_GameShow(); };
  SpritePage::LostFocus = [this] { Event_LostFocus(); };
}

GameScreen::~GameScreen() = default;

fw::Ref<GameScreen> GameScreen::SelfGame() {
  return fw::Ref<GameScreen>(std::dynamic_pointer_cast<GameScreen>(RBGL::RBGLView::shared_from_this()));
}

bool GameScreen::IsGameOver() const noexcept {
  return gameEnded || static_cast<bool>(gameover) || static_cast<bool>(credits);
}

// ---------------------------------------------------------------- set-up

void GameScreen::Event_CustomLoad(const fw::Ref<fw::XmlNode>&) {
  bugs.clear();
  weapons.Clear();
  for (const std::string& name : Weapons::WeaponList()) weapons.Set(name, nullptr);
  for (const char* name : {"net", "hand slap"}) weapons.Set(name, Weapons::LoadWeapon(name));
  // The catalogue's weapons are shared between games: a new game takes
  // every one of them idle and fully loaded, not as the last game left it
  // (mid-swing, or spent). The starting weapons are built first, so that
  // they are among them.
  Weapons::NewGame();
  SetWeapon(*weapons.Find("hand slap"));

  armSprite = fw::New<Arm>();
  arm = armSprite;
  Attach(armSprite);
  health = kFullHealth;
  Score = fw::New<Veltane::Score>();
  WorldScore = fw::New<Veltane::Score>();

  Pause = Screens::LoadScreen("pause");
  Pause->SetVisible(false);
  AddView(Pause);
  roundup = Screens::LoadScreen("roundup").Cast<RoundupScreen>();
  roundup->SetVisible(false);
  AddView(roundup);
}

void GameScreen::Event_GameShow() {
  ArmTop = Height() - 130;
  ArmLeft = 300;
  ArmWidth = Width() - 300;
  ArmHeight = 30;
  LoadLevel();
}

void GameScreen::Event_LostFocus() {
  // Through Paused, so that "resume" (which clears Paused) always hides
  // the overlay again.
  SetPaused(true);
}

// ------------------------------------------------------- pause, round-up

void GameScreen::SetPaused(bool value) {
  if (value == mPaused) return;
  // An ended game is not paused: the focus the new-high-score window takes,
  // or a key during the credits, would leave the pause overlay under them.
  if (value && IsGameOver()) return;
  mPaused = value;
  ShowPauseMenu(value);
}

void GameScreen::ShowPauseMenu(bool show) {
  if (show == pauseMenuShown) return;
  pauseMenuShown = show;
  if (show) {
    PlayMusic(Pause->Music, 1.0);
    Pause->SetVisible(true);
    Pause->Run();
  } else {
    PlayMusic(level ? level->Music : std::string(), 1.0);
    Pause->SetVisible(false);
    Pause->Stop();
  }
  UpdateClock();
}

void GameScreen::ShowRoundup(bool show) {
  if (show) {
    roundup->score = WorldScore;
    WorldScore = fw::New<Veltane::Score>();
    roundup->SetVisible(true);
    roundup->Run();
  } else {
    if (!roundup) return;
    roundup->Stop();
    roundup->SetVisible(false);
  }
  UpdateClock();
}

void GameScreen::UpdateClock() {
  const bool covered = pauseMenuShown || (roundup && roundup->Visible()) || gameover;
  if (covered) {
    SetCursor(nullptr);
    Stop();
  } else {
    SetCursor(weapon);
    Run();
  }
}

// ---------------------------------------------------------------- levels

void GameScreen::LoadLevel() {
  levelEnd = false;
  for (const fw::Ref<Bug>& bug : bugs) bug->Close();
  bugs.clear();
  if (level && level->boss) {
    level->boss->Close();
    // A boss killed for good keeps its panel hidden: after the last level
    // the panel would otherwise come back, empty, under the credits.
    if (level->boss->Dead) bossBarOpacity = 0.0;
  }
  // Score's Level is the level being played until the game is over; after
  // that the score stays as the table may have kept it.
  if (!IsGameOver()) levelNumber = Score->Level;

  if (!credits && levelNumber == Levels::Count()) {
    levelEnd = true;
    // Over from here on, before the window below takes the focus.
    gameEnded = true;
    if (Score->IsHighScore()) {
      ModalHold hold(SelfGame());
      NewHighScore::AskModal(Score);
    }
    ShowCredits();
    return;
  }

  levelNumber += 1;
  if (!IsGameOver()) Score->Level = levelNumber;
  const int64_t n = Levels::Count();
  const int64_t index = n <= 0 ? 1 : ((levelNumber - 1) % n) + 1;
  try {
    level = Levels::LoadLevel(index);
  } catch (const Error&) {
    LevelFailed(Error::LoadLevel(std::current_exception(), "Level " + std::to_string(index) +
                                                              " of scripts/levels.xml could not be built:"));
    return;
  }
  bossBarFade = false;
  bossBarOpacity = 1.0;
  PlayMusic(level->Music, 1.0);
  FadeBackground(Backdrop());
  SetBackdrop(level->Backdrop);
  levelStart = RunTime;
  levelEnd = false;
  level->startText->Start();
  if (level->boss) Attach(level->boss);
  mpowerups = level->Powerups;
}

void GameScreen::EndForDamagedContent() {
  // Nothing of the game goes on: no level, no frames; and as a game that
  // is over it takes no pause when the message takes the focus.
  level = nullptr;
  levelEnd = true;
  gameEnded = true;
  Stop();
}

void GameScreen::LevelFailed(const Error& error) {
  EndForDamagedContent();
  static constexpr char kLead[] = "This level can't start: the game's content is damaged.";
  if (const fw::Ref<ScreenHost> surface = Canvas().As<ScreenHost>()) {
    surface->ContentFailed(kLead, error);
  } else {
    fw::System::DebugLog(std::string(kLead) + "\n\n" + error.FullMessage());
  }
}

void GameScreen::ShowCredits() {
  fw::Ref<CreditsScreen> overlay = Screens::LoadScreen("credits").Cast<CreditsScreen>();
  credits = overlay;
  AddView(overlay);
  overlay->score = Score;
  overlay->Run();
}

bool GameScreen::IsLevelComplete() {
  // A bug still on its way in from the distance can be neither seen well
  // nor hit, and it may take half a minute to arrive or give up: the level
  // does not wait for it.
  int64_t harmful = 0;
  for (const fw::Ref<Bug>& bug : bugs)
    if (bug->CanAttack() && bug->attack != Bug::AttackPattern::Travel) ++harmful;
  if (levelEnd) return true;
  if (harmful > 0) return false;
  if (!level) return false;
  if (level->boss && !level->boss->Dead) return false;
  return level->HarmfulBugsRemaining() == 0 && !level->HasEndlessHarmfulFactory();
}

void GameScreen::EndLevel() {
  if (level->boss) {
    ShowRoundup(true);
  } else {
    LoadLevel();
  }
}

// ----------------------------------------------------------------- frame

void GameScreen::Event_GameFrame(double dt) {
  ShowPauseMenu(mPaused);
  // The display, the texts and the effects change with the frame time; a
  // paused game holds still until something on it moves.
  if (!mPaused) Invalidate(true);
  if (!level) return;
  if (level->startText->Started() && !level->startText->Finished()) {
    level->startText->Update(dt);
    return;
  }
  if (level->endText->Started() && !level->endText->Finished()) {
    level->endText->Update(dt);
    return;
  }

  CheckScripts();

  const RBGLSprites::RBGLSpriteView* self = this;
  std::erase_if(bugs, [self](const fw::Ref<Bug>& bug) { return bug->View().get() != self; });
  const std::size_t count = bugs.size();
  const auto harmless = static_cast<std::size_t>(
      std::count_if(bugs.begin(), bugs.end(), [](const fw::Ref<Bug>& bug) { return !bug->CanAttack(); }));
  auto keep = [&](const fw::Ref<Bug>& bug) {
    if (!bug) return;
    if (bug->CanAttack() || harmless <= kMaxHarmless) {
      Attach(bug);
      bugs.push_back(bug);
    }
  };

  if (!IsLevelComplete()) {
    const double t = RunTime - levelStart;
    if (count < kMaxBugs) keep(level->SpawnBug(t));
    if (level->boss && count < kMaxBugs && !level->boss->Dead) keep(level->boss->SpawnBug(t));
    AutoSwitchWeapon();
  }

  if (level->boss && level->boss->Dead) {
    bossBarFade = true;
    bossBarOpacity = std::max(0.0, bossBarOpacity - dt);
  }

  if (IsLevelComplete() && !credits && !(roundup && roundup->Visible())) {
    if (level->endText->Finished()) {
      EndLevel();
    } else if (!level->endText->Started()) {
      level->endText->Start();
      if (!level->endText->Started()) EndLevel();
    }
  }
}

void GameScreen::AutoSwitchWeapon() {
  if (!weapon || !(weapon->MaxAmmo > 0) || weapon->CurrentAmmo != 0) return;
  const std::vector<std::string> list = Weapons::WeaponList();
  int64_t i = IndexOf(list, weapon->Name);
  // Towards the start of the list only, never past it; with nothing usable
  // there the spent weapon stays held.
  if (i < 0) i = static_cast<int64_t>(list.size());
  for (--i; i >= 0; --i) {
    const fw::Ref<Weapon>* entry = weapons.Find(list[static_cast<std::size_t>(i)]);
    if (Usable(entry)) {
      SetWeapon(*entry);
      return;
    }
  }
}

// ---------------------------------------------------------- script reload

namespace {

// The question about a changed script, asked while every view holds still.
bool AskReload(const fw::Ref<GameScreen>& screen, const std::string& message) {
  fw::MessageDialog dialog;
  dialog.IconType = fw::MessageDialog::IconQuestion;
  dialog.ActionButton->Caption = "Reload";
  dialog.CancelButton->Caption = "Ignore";
  dialog.CancelButton->Visible = true;
  dialog.Message = message;
  ModalHold hold(screen);
  return dialog.ShowModalWithin(screen->Window()) == dialog.ActionButton;
}

// Reads a script again; a script saved half-edited is reported and the
// catalogue keeps what it had. True when the script was read.
bool Reread(const fw::Ref<GameScreen>& screen, void (*load)()) {
  try {
    load();
    return true;
  } catch (const Error& e) {
    ModalHold hold(screen);
    fw::MsgBox(e.Message);
    return false;
  }
}

}  // namespace

void GameScreen::CheckScripts() {
  const fw::Ref<GameScreen> self = SelfGame();
  auto reloadLevel = [&] {
    levelNumber -= 1;
    if (!IsGameOver()) Score->Level = levelNumber;
    LoadLevel();
    SetPaused(false);
  };
  if (Levels::HasChanged() &&
      AskReload(self, "The levels script file has been modified, do you wish to reload the level?") &&
      Reread(self, &Levels::LoadList))
    reloadLevel();
  if (Bugs::HasChanged() &&
      AskReload(self, "The bugs script file has been modified, do you wish to reload the level?") &&
      Reread(self, &Bugs::LoadList))
    reloadLevel();
  if (Weapons::HasChanged() &&
      AskReload(self, "The weapons script file has been modified, do you wish to re-load the current weapon?") &&
      Reread(self, &Weapons::LoadList)) {
    ReloadWeapons();
    SetPaused(false);
  }
}

void GameScreen::ReloadWeapons() {
  // Names the script gained join the arsenal, not owned.
  for (const std::string& name : Weapons::WeaponList())
    if (!weapons.HasKey(name)) weapons.Set(name, nullptr);
  fw::Ref<Weapon> held;
  for (auto& [name, entry] : weapons) {
    // A weapon the script no longer has stays as the player holds it.
    if (!entry || !Weapons::HasWeapon(name)) continue;
    const fw::Ref<Weapon> fresh = Weapons::LoadWeapon(name);
    if (fresh.get() != entry.get()) {
      // A rebuilt weapon keeps the ammunition the player had, within its
      // new capacity.
      fresh->StartGame();
      fresh->CurrentAmmo = fresh->MaxAmmo > 0 ? std::min(entry->CurrentAmmo, fresh->MaxAmmo) : 0.0;
    }
    if (weapon && FoldCase(weapon->Name) == FoldCase(name)) held = fresh;
    entry = fresh;
  }
  if (held && held.get() != weapon.get()) {
    // The rebuilt weapon must be the one the mouse moves and fires, and
    // the one whose icon the display shows.
    weapon = held;
    if (Cursor()) SetCursor(weapon);
    weaponIcon = weapon->GetIcon();
    weaponIcon->Play();
  }
}

// ------------------------------------------------------------------ keys

void GameScreen::Event_GameKey(const std::string& key) {
  if (key == "esc") {
    SetPaused(true);
  } else if (key == "\t") {
    const std::vector<std::string> list = Weapons::WeaponList();
    const auto n = static_cast<int64_t>(list.size());
    int64_t i = weapon ? IndexOf(list, weapon->Name) : -1;
    // One lap at most: with nothing usable the held weapon stays.
    for (int64_t step = 0; step < n; ++step) {
      i = (i + 1) % n;
      const fw::Ref<Weapon>* entry = weapons.Find(list[static_cast<std::size_t>(i)]);
      if (Usable(entry)) {
        SetWeapon(*entry);
        return;
      }
    }
  } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
    const std::vector<std::string> list = Weapons::WeaponList();
    const auto d = static_cast<std::size_t>(key[0] - '0');
    if (d > list.size()) return;
    const fw::Ref<Weapon>* entry = weapons.Find(list[d - 1]);
    if (entry && *entry && !((*entry)->CurrentAmmo == 0 && (*entry)->MaxAmmo > 0)) SetWeapon(*entry);
  } else if (key == "r") {
    if (CheatsEnabled()) LoadLevel();
  } else if (key == "i") {
    if (CheatsEnabled()) Invincible = !Invincible;
  }
}

// --------------------------------------------------------------- weapons

void GameScreen::SetWeapon(const fw::Ref<Weapon>& w) {
  if (!w) return;
  if (weapon && FoldCase(weapon->Name) == FoldCase(w->Name)) return;
  weapon = w;
  // While an overlay covers the screen the weapon waits to be the cursor.
  if (!(pauseMenuShown || (roundup && roundup->Visible()) || gameover)) SetCursor(w);
  weaponIcon = w->GetIcon();
  weaponIcon->Play();
}

void GameScreen::SpawnPowerup(const fw::Ref<Bug>& bug) {
  if (!bug) return;
  std::vector<int64_t> order(static_cast<std::size_t>(mpowerups.Count()));
  std::iota(order.begin(), order.end(), 0);
  Shuffle(order);
  for (int64_t i : order) {
    const double r = Rnd();
    PowerupDrop& entry = mpowerups.ValueAt(i);
    if (!(r < entry.probability) || entry.max <= 0) continue;
    const fw::Ref<fw::Picture> picture = bug->Image();
    const double x = bug->X + bug->OffsetX() + (picture ? picture->Width() / 2.0 : 0.0);
    const double y = bug->Y + bug->OffsetY() + (picture ? picture->Height() / 2.0 : 0.0);
    const fw::Ref<Powerup> drop = Powerups::LoadPowerup(mpowerups.Key(i))->Appear(x, y);
    Attach(drop);
    entry.max -= 1;
    return;
  }
}

void GameScreen::GotPowerup(const fw::Ref<Powerup>& p) {
  if (!p) return;
  if (p->weapon.empty()) {
    if (p->ammo > 0 && weapon) weapon->CurrentAmmo = std::min(weapon->CurrentAmmo + p->ammo, weapon->MaxAmmo);
  } else {
    if (!weapons.HasKey(p->weapon) && Weapons::HasWeapon(p->weapon)) weapons.Set(p->weapon, nullptr);
    fw::Ref<Weapon>* entry = weapons.Find(p->weapon);
    if (!entry) {
      // A power-up for a weapon the catalogue does not have: its other
      // gifts still count.
      fw::System::DebugLog("Power-up \"" + p->name + "\" names no weapon \"" + p->weapon + "\"");
    } else if (*entry) {
      (*entry)->CurrentAmmo = std::min((*entry)->CurrentAmmo + p->ammo, (*entry)->MaxAmmo);
      return;
    } else {
      fw::Ref<Weapon> gained = Weapons::LoadWeapon(p->weapon);
      gained->StartGame();
      gained->CurrentAmmo = std::min(p->ammo, gained->MaxAmmo);
      *entry = gained;
      if (CorePreferences::GetPrefsBoolValue("AutoSwitchWeapon", "", false)) {
        const std::vector<std::string> list = Weapons::WeaponList();
        const int64_t held = weapon ? IndexOf(list, weapon->Name) : -1;
        if (held < IndexOf(list, gained->Name)) SetWeapon(gained);
      }
    }
  }
  if (p->health > 0) health = std::min(kFullHealth, health + p->health);
  if (p->points >= 1) AwardPoints(p->points);
}

// ------------------------------------------------------ scoring and bites

void GameScreen::AwardCapture(const fw::Ref<Bug>& bug) {
  if (!bug || IsGameOver()) return;
  Score->AddCapture(bug->name);
  WorldScore->AddCapture(bug->name);
}

void GameScreen::AwardKill(const fw::Ref<Boss>& boss) {
  if (!boss || IsGameOver()) return;
  Score->AddBoss(boss);
  WorldScore->AddBoss(boss);
}

void GameScreen::AwardKill(const fw::Ref<Bug>& bug) {
  if (!bug || IsGameOver()) return;
  Score->AddKill(bug->name);
  WorldScore->AddKill(bug->name);
}

void GameScreen::AwardPoints(int64_t points) {
  if (IsGameOver()) return;
  Score->Points += points;
  WorldScore->Points += points;
}

void GameScreen::Bite(const fw::Ref<Bug>& bug) {
  if (Invincible) return;
  if (!Canvas()) return;
  double damage = health;
  if (bug) {
    armSprite->SetTint(RBGL::RBGLColor(fw::Color(0xFF0000), 1.0));
    armSprite->Animate(1.0, {"Tint", fw::Color(0xFFFFFF)});
    auto splat = fw::New<Splat>(bug, fw::Color(0xFFFFFF));
    splat->SetImage(LoadPicture("miscellaneous/blood.png"));
    splat->SetOffsetY(-54.0);
    splat->SetOffsetX(-3.0);
    splat->SetFlipX(!bug->FlipX());
    splat->FadeOut(1.0, true);
    splat->Priority = 0.0;
    Attach(splat);
    damage = bug->Damage;
  }
  if (gameover) return;
  health -= damage;
  if (health > 0.0) return;
  health = 0.0;
  fw::Ref<GameOverScreen> overlay = Screens::LoadScreen("game over").Cast<GameOverScreen>();
  gameover = overlay;
  AddView(overlay);
  overlay->Score = Score;
  overlay->Run();
  UpdateClock();
}

double GameScreen::CaptureX() const { return HUD::BugX; }
double GameScreen::CaptureY() const { return HUD::BugY; }

// -------------------------------------------------------------- painting

void GameScreen::Event_GameOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (!level) return;
  const double t = RunTime - levelStart;
  if (!level->startText->Started() && t < 3.0) {
    g->SetForeColor(RBGL::RBGLColor(fw::Color(0xFFFFFF), std::min(1.0, 3.0 - t)));
    g->SetTextFont(TextFontFamily());
    g->SetTextSize(100);
    g->SetBold(true);
    // The number of the level being played: once the game is over the
    // score's level stays as the table kept it.
    const std::string banner = "LEVEL " + std::to_string(levelNumber);
    g->DrawString(banner, (800.0 - g->StringWidth(banner)) * 0.5, 300.0);
  }
  std::string bossName;
  double bossHealth = 0.0, bossFullHealth = 0.0;
  if (level->boss) {
    bossName = level->boss->Name;
    bossHealth = level->boss->health;
    bossFullHealth = level->boss->MaxHealth;
  }
  HUD::Draw(g, weaponIcon ? weaponIcon->CurrentFrame() : nullptr, weapon ? weapon->CurrentAmmo : 0.0,
            weapon ? weapon->MaxAmmo : 0.0, health, kFullHealth, bossName, bossHealth, bossFullHealth,
            bossBarOpacity, Score);
  if (level->startText->Started() && !level->startText->Finished()) level->startText->Draw(g);
  if (level->endText->Started() && !level->endText->Finished()) level->endText->Draw(g);
}

}  // namespace Veltane
