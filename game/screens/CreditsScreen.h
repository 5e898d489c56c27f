#pragma once
// The closing sequence after the last level, an overlay of the play screen
// on its own clock: a black veil fades in, the credit lines of its script
// entry scroll upward at a fixed speed, then the credits make "scores" (when
// the result entered the table or still would) or "menu" the page, move onto
// it, fade the veil out there and remove themselves, giving the page a fresh
// pointer.
//
// A "speed" of 0 or below (or no number) would never end or would end at
// once; such a speed is taken as the default 50 pixels per second.

#include "game/screens/VeltaneScreen.h"

#include <string>
#include <vector>

namespace Veltane {

class Score;

class CreditsScreen final : public VeltaneScreen {
 public:
  CreditsScreen();

  double fontsize = 18.0;
  double lineHeight = 30.0;
  // Line i (from 0) stands at y = (i + 1) * lineHeight + offset.
  double offset = 600.0;
  // The finished game's result; it chooses the page that follows.
  fw::Ref<Veltane::Score> score;
  double scrollspeed = 50.0;

  // Seconds from the start until the last line stands two line spacings
  // above the top edge and the veil starts to fade out.
  [[nodiscard]] double fadeoutTime() const;

 private:
  // The tests check the timelines and the lines read from the script.
  friend struct CreditsScreenTestPeer;

  // The veil's factor at t seconds for a fade-out time f, and a line's
  // opacity at y.
  [[nodiscard]] static double private_Veil(double t, double f);
  [[nodiscard]] static double private_LineOpacity(double y);
  [[nodiscard]] const std::vector<std::string>& private_Lines() const noexcept { return lines; }
  [[nodiscard]] const std::vector<bool>& private_Bold() const noexcept { return bold; }
  [[nodiscard]] const std::vector<double>& private_Size() const noexcept { return size; }

  void OnCustomLoad(const fw::Ref<fw::XmlNode>& node);
  void OnNextFrame(double dt);
  void OnPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g);

  std::vector<bool> bold;
  std::vector<std::string> lines;
  std::vector<double> size;
};

}  // namespace Veltane
