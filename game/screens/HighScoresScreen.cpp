/*
 * Hands the screen's painting to Scores::Draw through the Paint callback.
 */
#include "game/screens/HighScoresScreen.h"

#include "game/screens/Scores.h"

namespace Veltane {

HighScoresScreen::HighScoresScreen() {
  Paint = [](const fw::Ref<RBGL::RBGLGraphics>& g) { Scores::Draw(g); };
}

}  // namespace Veltane
