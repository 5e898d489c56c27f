#pragma once
// A screen of the game: a sprite view that a page surface shows as its only
// content, one page at a time. The surface talks to it by name through
// FireEvent ("show", "hide", "mousedown", "mouseenter", "mouseexit",
// "keydown", "gotfocus", "lostfocus"); the page passes its frames and paints
// on to the screens built on it.
//
// The page transition: FadeBackground keeps the previous page's backdrop
// and draws it over this page's own backdrop, under everything else, at an
// opacity that falls from 1 to 0 over one second of frame time while the
// page is in a window.
//
// Made with fw::New like every view. Main thread only.

#include "sprites/RBGLSpriteView.h"

#include "framework/base/Event.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RBGLSprites {

class SpritePage : public RBGLSpriteView {
 public:
  SpritePage(int64_t width, int64_t height);
  SpritePage(int64_t left, int64_t top, int64_t width, int64_t height);
  ~SpritePage() override;

  // Starts a transition with that picture (nil fades nothing).
  void FadeBackground(const fw::Ref<fw::Picture>& picture);
  // Raises the page event of that name (letter case ignored) with the
  // arguments it takes: "mousedown" x and y, "keydown" the key. A name that
  // is no page event does nothing. Arguments are read only when the event is
  // handled; a missing one raises OutOfBoundsException.
  void FireEvent(const std::string& name, const std::vector<fw::Variant>& args = {});

  [[nodiscard]] bool IsEventImplemented(const std::string& name) const override;
  // The background's fade, unless the page's Paint or a PaintTile is handled.
  [[nodiscard]] std::optional<uint64_t> UnderLook() const override;

  fw::Event<void()> GotFocus;
  fw::Event<void()> Hide;
  fw::Event<void(const std::string& key)> KeyDown;
  fw::Event<void()> LostFocus;
  fw::Event<void(int64_t x, int64_t y)> MouseDown;
  fw::Event<void()> MouseEnter;
  fw::Event<void()> MouseExit;
  // The page's own frame and paint events (they hide the sprite view's,
  // which the page handles itself).
  fw::Event<void(double dt)> NextFrame;
  fw::Event<void(const fw::Ref<RBGL::RBGLGraphics>& g)> Paint;
  fw::Event<void()> Show;

 protected:
  virtual void Event_NextFrame(double dt);
  void Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) override;

 private:
  // The tests look at the transition's picture and progress.
  friend struct SpritePageTestPeer;

  [[nodiscard]] fw::Ref<fw::Picture> private_background() const noexcept { return private_background_; }
  [[nodiscard]] double private_background_fade() const noexcept { return private_background_fade_; }

  void InstallHandlers();

  fw::Ref<fw::Picture> private_background_;
  double private_background_fade_ = 0.0;
};

}  // namespace RBGLSprites
