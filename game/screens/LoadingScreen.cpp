#include "game/screens/LoadingScreen.h"

#include "game/content/Veltane.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScriptPicture_p.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "core/XMLData.h"

#include "framework/base/System.h"
#include "framework/base/Variant.h"

#include <cmath>

namespace Veltane {

LoadingScreen::LoadingScreen() {
  NextFrame = [this](double dt) { OnNextFrame(dt); };
  PaintOverlay = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { OnPaintOverlay(g); };
  CustomLoad = [this](const fw::Ref<fw::XmlNode>& node) { OnCustomLoad(node); };
}

void LoadingScreen::OnCustomLoad(const fw::Ref<fw::XmlNode>& node) {
  const XMLData data(node);
  loadingBar = private_ScriptPicture(data.GetRawString("loading-bar/@path", ""));
  const double barWidth = loadingBar ? loadingBar->Width() : 0.0;
  const double barHeight = loadingBar ? loadingBar->Height() : 0.0;
  // The bar is placed on the fixed 800 x 600 playfield, not the display.
  loadingBarX = data.GetDouble("loading-bar/@x", 0.0);
  if (loadingBarX < 0) loadingBarX = loadingBarX + 800 - barWidth;
  loadingBarY = data.GetDouble("loading-bar/@y", 0.0);
  if (loadingBarY < 0) loadingBarY = loadingBarY + 600 - barHeight;
  if (!data.GetBoolean("skip", false)) {
    files = data.GetRawStrings("file/@path");
    Shuffle(files);
    // The workers decode the pictures in the order the frames will want them.
    for (const std::string& file : files) DecodeAhead(file);
  }
  loaded = 0;
  SetCursor(nullptr);
}

void LoadingScreen::OnNextFrame(double) {
  if (loaded < static_cast<int64_t>(files.size())) {
    // As many files as fit in the frame's share of loading time, at least
    // one: one file a frame would take seconds for a few hundred small ones.
    const double started = fw::System::Microseconds();
    do {
      Preload(files[static_cast<std::size_t>(loaded)]);
      ++loaded;
    } while (loaded < static_cast<int64_t>(files.size()) &&
             fw::System::Microseconds() - started < kFrameLoadMicroseconds);
    // The bar follows the files done.
    Invalidate(true);
    return;
  }
  // The page switch hides and stops this screen, so this runs once.
  (void)Canvas().Cast<ScreenHost>()->ShowScreen("menu");
}

double LoadingScreen::private_BarWidth() const {
  if (!loadingBar || files.empty()) return 0.0;
  return static_cast<double>(loadingBar->Width()) * static_cast<double>(loaded) / static_cast<double>(files.size());
}

void LoadingScreen::OnPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (!loadingBar) return;
  // Cut to the whole columns a quad of the exact width would cover (those
  // whose centres it reaches): the same pixels, drawn texel for texel. A
  // fractional cut is drawn filtered, which costs the software renderer a
  // pixel-code compile of its own on the first start.
  const double w = std::ceil(private_BarWidth() - 0.5);
  const double h = loadingBar->Height();
  if (w <= 0.0) return;
  g->DrawPicture(RBGL::RBGLPicture::From(loadingBar), loadingBarX, loadingBarY,
                 {fw::Variant(w), fw::Variant(h), fw::Variant(0), fw::Variant(0), fw::Variant(w), fw::Variant(h)});
}

}  // namespace Veltane
