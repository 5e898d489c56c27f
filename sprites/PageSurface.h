#pragma once
// The canvas that shows one sprite page at a time: every screen of the game
// is a page, and switching screens is assigning Page. A switch tells the old
// page "hide", stops it and takes it out of the view tree; the new page goes
// in, is sized to the control, starts its clock, fades the old page's
// backdrop out over itself and is told "show". Mouse presses, entries and
// exits go to the current page first and then to the host's events; with no
// page they go only to the host's events.
//
// Holds the current page strongly. Made with fw::New. Main thread only.

#include "sprites/SpritePage.h"

#include "rbgl/RBGLCanvas.h"

#include "framework/base/Event.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <string>

namespace RBGLSprites {

class PageSurface : public RBGL::RBGLCanvas {
 public:
  explicit PageSurface(const fw::Ref<fw::Window>& window);
  ~PageSurface() override;

  [[nodiscard]] fw::Ref<SpritePage> Page() const noexcept { return private_page_; }
  // Switches to the page; the page already shown changes nothing. Nil
  // takes the current page away and then raises NilObjectException.
  void SetPage(const fw::Ref<SpritePage>& page);

  [[nodiscard]] bool IsEventImplemented(const std::string& name) const override;

  // Raised for the host after the page has been told (they hide the
  // control's own mouse events, which the class handles).
  fw::Event<void(int64_t x, int64_t y)> MouseDown;
  fw::Event<void()> MouseEnter;
  fw::Event<void()> MouseExit;

 protected:
  // Always False: the control follows no drag for the press.
  virtual bool Event_MouseDown(int64_t x, int64_t y);
  virtual void Event_MouseEnter();
  virtual void Event_MouseExit();

 private:
  fw::Ref<SpritePage> private_page_;
};

}  // namespace RBGLSprites
