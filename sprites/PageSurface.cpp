/*
 * Swaps sprite pages in and out of the canvas's view and forwards mouse events. The constructor
 * takes over the base canvas's handlers; each one works on the page that is current at that
 * moment, so SetPage has no events to rewire.
 */
#include "sprites/PageSurface.h"

#include "rbgl/RBGLView.h"

#include "framework/base/Exceptions.h"

namespace RBGLSprites {

PageSurface::PageSurface(const fw::Ref<fw::Window>& window) : RBGL::RBGLCanvas(window) {
  fw::Canvas::MouseDown = [this](int x, int y) { return Event_MouseDown(x, y); };
  fw::Canvas::MouseEnter = [this] { Event_MouseEnter(); };
  fw::Canvas::MouseExit = [this] { Event_MouseExit(); };
}

PageSurface::~PageSurface() = default;

void PageSurface::SetPage(const fw::Ref<SpritePage>& page) {
  if (page.get() == private_page_.get() && page) return;
  fw::Ref<fw::Picture> backdrop;
  if (const fw::Ref<SpritePage> old = private_page_) {
    // private_page_ still names the old page while its hide handler runs.
    old->FireEvent("hide");
    old->Stop();
    backdrop = old->Backdrop();
    View()->RemoveView(old);
  }
  private_page_ = page;
  View()->AddView(page);
  page->SetWidth(fw::Canvas::Width());
  page->SetHeight(fw::Canvas::Height());
  page->Run();
  if (backdrop) page->FadeBackground(backdrop);
  // Show takes no arguments; a canvas is no variant value, so none is passed.
  page->FireEvent("show");
}

bool PageSurface::Event_MouseDown(int64_t x, int64_t y) {
  // The local reference keeps the page alive if its handler switches to another page.
  if (const fw::Ref<SpritePage> page = private_page_) page->FireEvent("mousedown", {fw::Variant(x), fw::Variant(y)});
  MouseDown(x, y);
  return false;
}

void PageSurface::Event_MouseEnter() {
  if (const fw::Ref<SpritePage> page = private_page_) page->FireEvent("mouseenter");
  MouseEnter();
}

void PageSurface::Event_MouseExit() {
  if (const fw::Ref<SpritePage> page = private_page_) page->FireEvent("mouseexit");
  MouseExit();
}

bool PageSurface::IsEventImplemented(const std::string& name) const {
  // The constructor fills the base canvas's mouse events, so asking those would say yes even for a
  // host that handles nothing.
  if (name == "MouseDown") return MouseDown.IsImplemented();
  if (name == "MouseEnter") return MouseEnter.IsImplemented();
  if (name == "MouseExit") return MouseExit.IsImplemented();
  return RBGL::RBGLCanvas::IsEventImplemented(name);
}

}  // namespace RBGLSprites
