#pragma once
// The tally that closes a level with a boss, an overlay of the play screen:
// for every bug kind killed or captured in the stretch, its death picture,
// the kills and captures with their points each and the row's points; then
// the total kills, total captures, the first boss's points and the
// stretch's points. The "continue" button of its script entry leads on.

#include "game/screens/VeltaneScreen.h"

#include "framework/Picture.h"

#include <functional>
#include <string>
#include <vector>

namespace Veltane {

class Score;

class RoundupScreen final : public VeltaneScreen {
 public:
  RoundupScreen();

  // The stretch being tallied; set by the play screen before it shows the
  // overlay.
  fw::Ref<Veltane::Score> score;

  // What a paint draws, for a width measure of the tally's font.
  struct TextPlacement {
    std::string text;
    double x = 0.0;
    double y = 0.0;
  };
  struct PicturePlacement {
    fw::Ref<fw::Picture> picture;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
  };
  struct Layout {
    std::vector<TextPlacement> texts;
    std::vector<PicturePlacement> pictures;
  };
  [[nodiscard]] static Layout private_Layout(const Veltane::Score& score,
                                             const std::function<double(const std::string&)>& width);

 private:
  void OnPaint(const fw::Ref<RBGL::RBGLGraphics>& g);
};

}  // namespace Veltane
