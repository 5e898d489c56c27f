#include "game/screens/GameOverScreen.h"

#include "game/content/Veltane.h"
#include "game/screens/Pointer.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/wndNewHighScore.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

namespace Veltane {

GameOverScreen::GameOverScreen() {
  CustomLoad = [this](const fw::Ref<fw::XmlNode>&) { SetCursor(nullptr); };
  NextFrame = [this](double dt) { OnNextFrame(dt); };
  PaintOverlay = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { OnPaintOverlay(g); };
}

double GameOverScreen::private_Opacity(double t) {
  if (t < 2.0) return t / 2.0;
  if (t < 4.0) return 1.0;
  if (t < 6.0) return 1.0 - (t - 4.0) / 2.0;
  return 0.0;
}

void GameOverScreen::OnNextFrame(double) {
  // The caption fades in and out with the frame time.
  if (RunTime <= 6.0) Invalidate(true);
  const fw::Ref<GameOverScreen> self(std::static_pointer_cast<GameOverScreen>(shared_from_this()));
  if (Score->IsHighScore() && !HasRequestedHighScore) {
    // Flagged first: frames that run while the window is open must not
    // ask a second time.
    HasRequestedHighScore = true;
    NewHighScore::AskModal(Score);
  }
  if (RunTime <= 4.0) return;
  const fw::Ref<ScreenHost> surface = Canvas().As<ScreenHost>();
  if (!surface || !surface->ShowsPlay()) return;
  // A result that has just entered the table goes to the table, also when
  // it only ties the last entry and so no longer counts as a high score.
  const bool high = Score->IsHighScore() || Scores::Holds(*Score);
  const fw::Ref<VeltaneScreen> page = surface->ShowScreen(high ? "scores" : "menu");
  page->gameover = self;
  page->SetCursor(fw::New<Pointer>());
  page->AddView(self);
}

void GameOverScreen::OnPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) {
  const double a = private_Opacity(RunTime);
  g->SetTextFont("Veltane Sans Bold");
  g->SetBold(true);
  g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(0, 0, 0), 0.75 * a));
  g->FillRect(0, 0, static_cast<double>(WindowWidth), static_cast<double>(WindowHeight));
  g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(255, 255, 255), a));
  g->SetTextSize(90);
  const std::string text = "GAME OVER";
  g->DrawString(text, (static_cast<double>(WindowWidth) - g->StringWidth(text)) / 2.0, 300);
}

}  // namespace Veltane
