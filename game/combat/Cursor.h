#pragma once
// The sprite that follows the mouse: on every frame step it moves itself to
// the mouse position in its screen's coordinates and turns a press of the
// mouse button into one Click. The game makes no plain cursor, only its
// subclasses: the Pointer every screen starts with, and the weapons.
//
// A screen shows its cursor through VeltaneScreen::SetCursor, which attaches
// it; attach a cursor no other way. Subclasses make their own settings in
// their constructor (it runs after the cursor's, so whatever they set wins)
// and take their per-frame hook from the cursor's NextFrame, which hides
// the sprite's own: the cursor consumes the sprite's event itself.
//
// Made with fw::New. Main thread only.

#include "sprites/RBGLSprite.h"

#include "framework/base/Event.h"

namespace Veltane {

class Cursor : public RBGLSprites::RBGLSprite {
 public:
  // Centred, collision group 2, priority 10.
  Cursor();
  ~Cursor() override;

  // True on every step that saw the mouse button down; False from the first
  // step that sees it up. Written only by the cursor's own step.
  bool pressed = false;

  // The mouse button went down (once per press, on the first step that
  // sees it down).
  fw::Event<void()> Click;
  // Raised at the end of every step with the step's time in seconds.
  fw::Event<void(double dt)> NextFrame;

  // The frame step (the handler of the sprite's NextFrame): does nothing
  // when the cursor is on no view, or its view is on no canvas in a window.
  void Event_NextFrame(double dt);

 private:
  bool wasDown = false;
};

}  // namespace Veltane
