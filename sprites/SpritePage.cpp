/*
 * Hooks the base view's frame and paint events and passes them on as the page's own, with a fading
 * backdrop in between. Each frame lowers the fade while the page has a window, then raises
 * NextFrame; each paint draws the backdrop, then raises Paint. The picture and its fade are the
 * state that frames, paints and UnderLook share.
 */
#include "sprites/SpritePage.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/controls/Window.h"

namespace RBGLSprites {

SpritePage::SpritePage(int64_t width, int64_t height) : RBGLSpriteView(width, height) { InstallHandlers(); }

SpritePage::SpritePage(int64_t left, int64_t top, int64_t width, int64_t height)
    : RBGLSpriteView(left, top, width, height) {
  InstallHandlers();
}

SpritePage::~SpritePage() = default;

void SpritePage::InstallHandlers() {
  // The qualifier matters: a plain NextFrame is the page's own event, which Event_NextFrame
  // raises, so the handler would call itself without end.
  RBGLSpriteView::NextFrame = [this](double dt) { Event_NextFrame(dt); };
  RBGLSpriteView::Paint = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_Paint(g); };
}

void SpritePage::FadeBackground(const fw::Ref<fw::Picture>& picture) {
  private_background_ = picture;
  private_background_fade_ = 1.0;
}

void SpritePage::Event_NextFrame(double dt) {
  // The fade counts frame time only while the page is on screen. Every
  // frame of it differs from the last, the one that ends it too.
  if (Window()) {
    // Tested before the subtraction: with 0.01 left and a dt of 0.016 the repaint is still asked
    // for, though the fade drops to -0.006, where Event_Paint draws no backdrop.
    if (private_background_fade_ > 0.0 && private_background_) Invalidate(true);
    // Not held at zero, so readers must test for above zero, not for equality.
    private_background_fade_ = private_background_fade_ - dt;
  }
  NextFrame(dt);
}

void SpritePage::Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (private_background_fade_ > 0.0 && private_background_) {
    g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(255, 255, 255), private_background_fade_));
    g->DrawPicture(RBGL::RBGLPicture::From(private_background_), 0, 0, {fw::Variant(true)});
  }
  Paint(g);
}

std::optional<uint64_t> SpritePage::UnderLook() const {
  if (Paint.IsImplemented() || PaintTile.IsImplemented()) return std::nullopt;
  if (!(private_background_fade_ > 0.0 && private_background_)) return 0;
  // The address stands for the picture, so the result follows which picture is fading and how far,
  // not a change to its pixels.
  const uint64_t look =
      RBGLSprite::MixLook(uint64_t{1}, static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(private_background_.get())));
  return RBGLSprite::MixLook(look, private_background_fade_);
}

void SpritePage::FireEvent(const std::string& name, const std::vector<fw::Variant>& args) {
  auto arg = [&args](std::size_t k) -> const fw::Variant& {
    if (k >= args.size()) throw fw::OutOfBoundsException();
    return args[k];
  };
  if (fw::Equals(name, "show")) {
    Show();
  } else if (fw::Equals(name, "hide")) {
    Hide();
  } else if (fw::Equals(name, "mousedown")) {
    if (MouseDown.IsImplemented()) MouseDown(arg(0).Int64Value(), arg(1).Int64Value());
  } else if (fw::Equals(name, "mouseenter")) {
    MouseEnter();
  } else if (fw::Equals(name, "mouseexit")) {
    MouseExit();
  } else if (fw::Equals(name, "lostfocus")) {
    LostFocus();
  } else if (fw::Equals(name, "gotfocus")) {
    GotFocus();
  } else if (fw::Equals(name, "keydown")) {
    if (KeyDown.IsImplemented()) KeyDown(arg(0).StringValue());
  }
}

// Letter case counts here, unlike in FireEvent. NextFrame and Paint are answered from the page's
// own events, since InstallHandlers fills the base's for every page.
bool SpritePage::IsEventImplemented(const std::string& name) const {
  if (name == "GotFocus") return GotFocus.IsImplemented();
  if (name == "Hide") return Hide.IsImplemented();
  if (name == "KeyDown") return KeyDown.IsImplemented();
  if (name == "LostFocus") return LostFocus.IsImplemented();
  if (name == "MouseDown") return MouseDown.IsImplemented();
  if (name == "MouseEnter") return MouseEnter.IsImplemented();
  if (name == "MouseExit") return MouseExit.IsImplemented();
  if (name == "NextFrame") return NextFrame.IsImplemented();
  if (name == "Paint") return Paint.IsImplemented();
  if (name == "Show") return Show.IsImplemented();
  return RBGLSpriteView::IsEventImplemented(name);
}

}  // namespace RBGLSprites
