#pragma once
// The screen named "scores": the high-score table painted over the screen's
// backdrop and pictures, under its buttons and pointer. It keeps nothing:
// the table is read afresh at every paint.

#include "game/screens/VeltaneScreen.h"

namespace Veltane {

class HighScoresScreen final : public VeltaneScreen {
 public:
  HighScoresScreen();
};

}  // namespace Veltane
