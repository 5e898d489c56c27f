#pragma once
// The first page of the game: it preloads the files its entry of the
// screens script lists in a random order, as many a frame as fit in a share
// of the frame's time (at least one), while a loading bar fills from the
// left with the files done. Its pictures are decoded on worker threads
// from the start, in the order the frames take them. On the first frame
// with nothing left it makes a new "menu" screen the surface's page. It
// shows no pointer.
// A bar picture that cannot be found draws no bar; the loading goes on.

#include "game/screens/VeltaneScreen.h"

#include "framework/graphics/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Veltane {

class LoadingScreen final : public VeltaneScreen {
 public:
  LoadingScreen();

 private:
  // The tests check the file list and the bar.
  friend struct LoadingScreenTestPeer;

  [[nodiscard]] const std::vector<std::string>& private_Files() const noexcept { return files; }
  [[nodiscard]] int64_t private_Loaded() const noexcept { return loaded; }
  [[nodiscard]] double private_BarX() const noexcept { return loadingBarX; }
  [[nodiscard]] double private_BarY() const noexcept { return loadingBarY; }
  // The width of the bar the next paint draws (0 without a picture).
  [[nodiscard]] double private_BarWidth() const;

  void OnCustomLoad(const fw::Ref<fw::XmlNode>& node);
  void OnNextFrame(double dt);
  void OnPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g);

  // The loading time a frame takes before it shows the progress. Each frame
  // shown costs a full-screen read-back and copy, about as long as 15-20 ms
  // of loading on a software renderer: a shorter share spends a third of the
  // start-up on showing the bar rather than filling it.
  static constexpr double kFrameLoadMicroseconds = 50000.0;

  std::vector<std::string> files;
  int64_t loaded = 0;
  fw::Ref<fw::Picture> loadingBar;
  double loadingBarX = 0.0;
  double loadingBarY = 0.0;
};

}  // namespace Veltane
