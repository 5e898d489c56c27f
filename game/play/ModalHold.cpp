#include "game/play/ModalHold.h"

namespace Veltane {

ModalHold::ModalHold(const fw::Ref<RBGL::RBGLView>& root) {
  if (root) Collect(root);
  for (const fw::Ref<RBGLSprites::RBGLSpriteView>& view : views_) view->Stop();
  // Clocks of views outside the tree (another surface's pages) hold too.
  clocks_ = RBGLSprites::RBGLSpriteView::HoldFrameClocks();
}

ModalHold::~ModalHold() {
  // Run stamps the view's last step with the present time.
  for (const fw::Ref<RBGLSprites::RBGLSpriteView>& view : views_) view->Run();
  RBGLSprites::RBGLSpriteView::ResumeFrameClocks(clocks_);
}

void ModalHold::Collect(const fw::Ref<RBGL::RBGLView>& view) {
  if (auto sprites = view.As<RBGLSprites::RBGLSpriteView>(); sprites && sprites->Running()) views_.push_back(sprites);
  for (int64_t i = 0; i < view->ViewCount(); ++i) {
    fw::Ref<RBGL::RBGLView> child = view->View(i);
    if (child && child->Parent().get() == view.get()) Collect(child);
  }
}

}  // namespace Veltane
