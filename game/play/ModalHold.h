#pragma once
// Holds every running view still while a modal window is open from inside
// a frame (the script-reload question, the new-high-score window): the
// window's own event loop would otherwise step the screens underneath it,
// and the play screen's frame would run again inside itself. When the
// window has closed the views run again, and their next time step starts
// from then, so it does not include the time the window was open.
//
// A scope guard; main thread only.

#include "sprites/RBGLSpriteView.h"

#include "framework/base/Ref.h"

#include <vector>

namespace Veltane {

class ModalHold final {
 public:
  // Holds the running views of the tree under root (root included) and
  // every other running frame clock.
  explicit ModalHold(const fw::Ref<RBGL::RBGLView>& root);
  ~ModalHold();
  ModalHold(const ModalHold&) = delete;
  ModalHold& operator=(const ModalHold&) = delete;

 private:
  void Collect(const fw::Ref<RBGL::RBGLView>& view);

  std::vector<fw::Ref<RBGLSprites::RBGLSpriteView>> views_;
  RBGLSprites::RBGLSpriteView::FrameClocks clocks_;
};

}  // namespace Veltane
