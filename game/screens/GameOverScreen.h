#pragma once
// The overlay that ends a game: over six seconds of its own running time it
// darkens the playfield and shows "GAME OVER" fading in and out. In the
// first frame in which the game's score is a high score it asks once for
// the player's name (modal). On the first frame after 4 seconds it makes
// "scores" (when the result entered the table or still would) or "menu" the
// page, gives that page a fresh pointer and moves itself onto it to finish
// its fade there. It brings no cursor, so buttons of its own never react.
//
// The play screen makes it, adds it, sets Score and runs it.

#include "game/screens/VeltaneScreen.h"

namespace Veltane {

class Score;

class GameOverScreen final : public VeltaneScreen {
 public:
  GameOverScreen();

  // The finished game's result.
  fw::Ref<Veltane::Score> Score;
  // Set when the new-high-score window is asked for; never asked again.
  bool HasRequestedHighScore = false;

 private:
  // The tests check the timeline.
  friend struct GameOverScreenTestPeer;

  // The veil's and the text's opacity at t seconds of running time.
  [[nodiscard]] static double private_Opacity(double t);

  void OnNextFrame(double dt);
  void OnPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g);
};

}  // namespace Veltane
