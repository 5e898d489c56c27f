#include "game/play/GameScreen.h"

#include "game/play/HUD.h"

namespace Veltane {

GameScreen::GameScreen() = default;
GameScreen::~GameScreen() = default;

void GameScreen::SetPaused(bool value) { mPaused = value; }
void GameScreen::AwardCapture(const fw::Ref<Bug>&) {}
void GameScreen::AwardKill(const fw::Ref<Boss>&) {}
void GameScreen::AwardKill(const fw::Ref<Bug>&) {}
void GameScreen::AwardPoints(int64_t) {}
void GameScreen::Bite(const fw::Ref<Bug>&) {}
void GameScreen::GotPowerup(const fw::Ref<Powerup>&) {}
bool GameScreen::IsLevelComplete() { return levelEnd; }
void GameScreen::LoadLevel() {}
void GameScreen::SetWeapon(const fw::Ref<Weapon>&) {}
void GameScreen::ShowPauseMenu(bool show) { pauseMenuShown = show; }
void GameScreen::ShowRoundup(bool) {}
void GameScreen::SpawnPowerup(const fw::Ref<Bug>&) {}
double GameScreen::CaptureX() const { return HUD::BugX; }
double GameScreen::CaptureY() const { return HUD::BugY; }
bool GameScreen::IsGameOver() const noexcept { return gameover || credits; }
void GameScreen::Event_CustomLoad(const fw::Ref<fw::XmlNode>&) {}
void GameScreen::Event_GameFrame(double) {}
void GameScreen::Event_GameKey(const std::string&) {}
void GameScreen::Event_GameOverlay(const fw::Ref<RBGL::RBGLGraphics>&) {}
void GameScreen::Event_GameShow() {}
void GameScreen::Event_LostFocus() {}

}  // namespace Veltane
