#include "game/play/ModalHold.h"

namespace Veltane {

ModalHold::ModalHold(const fw::Ref<RBGL::RBGLView>& root) {
  if (root) Collect(root);
  for (const fw::Ref<RBGLSprites::RBGLSpriteView>& view : views_) view->Stop();
  // Clocks of views outside the tree (another surface's pages) hold too.
  for (const fw::Ref<RBGLSprites::private_sprite_timer>& clock : RBGLSprites::private_sprite_timer::private_timers()) {
    if (!clock->Running()) continue;
    clock->Stop();
    clocks_.push_back(clock);
  }
}

ModalHold::~ModalHold() {
  // Run stamps the view's last step with the present time.
  for (const fw::Ref<RBGLSprites::RBGLSpriteView>& view : views_) view->Run();
  for (const fw::Ref<RBGLSprites::private_sprite_timer>& clock : clocks_) clock->Run();
}

void ModalHold::Collect(const fw::Ref<RBGL::RBGLView>& view) {
  if (auto sprites = view.As<RBGLSprites::RBGLSpriteView>(); sprites && sprites->Running()) views_.push_back(sprites);
  for (int64_t i = 0; i < view->ViewCount(); ++i) {
    fw::Ref<RBGL::RBGLView> child = view->View(i);
    if (child && child->Parent().get() == view.get()) Collect(child);
  }
}

}  // namespace Veltane
