#pragma once
// The tally that closes a level with a boss, an overlay of the play screen:
// for every bug kind killed or captured in the stretch, its death picture,
// the kills and captures with their points each and the row's points; then
// the total kills, total captures, the first boss's points and the
// stretch's points. The "continue" button of its script entry leads on.

#include "game/screens/VeltaneScreen.h"

#include "framework/graphics/Picture.h"

#include <cstdint>
#include <functional>
#include <map>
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
    // The part of the picture drawn.
    double sourceLeft = 0.0;
    double sourceTop = 0.0;
    double sourceWidth = 0.0;
    double sourceHeight = 0.0;
  };
  struct Layout {
    std::vector<TextPlacement> texts;
    std::vector<PicturePlacement> pictures;
  };
  // What a row needs of a bug kind.
  struct Kind {
    int64_t killPoints = 0;
    int64_t capturePoints = 0;
    fw::Ref<fw::Picture> picture;
    // The part of the picture that shows the bug (the frames leave room
    // around it for its moves); an empty part stands for the whole.
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
  };
  // The kind from the bug catalogue.
  [[nodiscard]] static Kind LookUp(const std::string& name);
 private:
  // The tests check the layout with widths and kinds of their own.
  friend struct RoundupScreenTestPeer;

  // kind nil: looked up in the catalogue.
  [[nodiscard]] static Layout private_Layout(const Veltane::Score& score,
                                             const std::function<double(const std::string&)>& width,
                                             const std::function<Kind(const std::string&)>& kind = nullptr);

  void OnPaint(const fw::Ref<RBGL::RBGLGraphics>& g);

  // The kinds looked up for the stretch on show: the catalogue hands out a
  // new bug for every request, too costly for every frame.
  std::map<std::string, Kind> kinds;
  const Veltane::Score* kindsFor = nullptr;
};

}  // namespace Veltane
