#include "game/screens/VeltaneScreen.h"

#include "game/screens/Cursor.h"

namespace Veltane {

VeltaneScreen::VeltaneScreen() : RBGLSprites::SpritePage(800, 600) {}

VeltaneScreen::~VeltaneScreen() = default;

void VeltaneScreen::Constructor(const fw::Ref<fw::XmlNode>& node) { CustomLoad(node); }

void VeltaneScreen::SetCursor(const fw::Ref<Veltane::Cursor>& c) {
  if (c.get() == mCursor.get()) return;
  if (mCursor) Remove(mCursor);
  mCursor = c;
  if (c) Attach(c);
}

std::string VeltaneScreen::GetKey(int64_t) { return {}; }

bool VeltaneScreen::IsEventImplemented(const std::string& name) const {
  return RBGLSprites::SpritePage::IsEventImplemented(name);
}

void VeltaneScreen::Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) { Paint(g); }
void VeltaneScreen::Event_NextFrame(double dt) { NextFrame(dt); }
void VeltaneScreen::Event_KeyDown(const std::string&) {}
void VeltaneScreen::Event_PaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) { PaintOverlay(g); }
void VeltaneScreen::Event_Show() { Show(); }

fw::Ref<VeltaneScreen> VeltaneScreen::Self() {
  return fw::Ref<VeltaneScreen>(std::static_pointer_cast<VeltaneScreen>(shared_from_this()));
}

}  // namespace Veltane
