#include "game/combat/Cursor.h"

#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLCanvas.h"

#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/Window.h"

namespace Veltane {

Cursor::Cursor() {
  SetCentered(true);
  SetGroup(2);
  Priority = 10.0;
  RBGLSprite::NextFrame = [this](double dt) { Event_NextFrame(dt); };
}

Cursor::~Cursor() = default;

void Cursor::Event_NextFrame(double dt) {
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  if (!view) return;
  const fw::Ref<RBGL::RBGLCanvas> canvas = view->Canvas();
  if (!canvas || !canvas->Window()) return;

  // The screens cover the canvas from its top-left corner and never scroll,
  // so the position inside the canvas is the position on the screen. It is
  // used as it is: beyond the edges it lies outside the view.
  X = static_cast<double>(fw::ControlMouse::MouseX(*canvas) - canvas->Left());
  Y = static_cast<double>(fw::ControlMouse::MouseY(*canvas) - canvas->Top());

  if (fw::Mouse::ButtonDown()) {
    pressed = true;
    if (!wasDown) {
      // Set before the event, so a handler that steps the cursor again
      // cannot raise a second Click for the same press.
      wasDown = true;
      Click();
    }
    wasDown = true;
  } else {
    wasDown = false;
    pressed = false;
  }
  NextFrame(dt);
}

}  // namespace Veltane
