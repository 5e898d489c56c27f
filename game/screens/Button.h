#pragma once
// A menu button: a sprite with a caption, from a "button" element of the
// screens script. It takes no mouse events: on every frame it polls the
// mouse button and tests its screen's cursor sprite, shows its hover and
// down pictures (one frame late), beeps when it goes down or up under a
// held button, and reports a release over it at the start of its next
// active frame through GameSurface::ButtonClicked with its action. A press
// or a release that came since its last frame is judged by where the
// pointer was at that moment, not by the cursor's place in the frame
// before.
//
// A button is inert while it is disabled, on no screen in a window, while
// that window is not the active one, and (as it sees no pointer) on a
// screen without a cursor sprite. Made with fw::New. Main thread only.

#include "sprites/RBGLSprite.h"

#include "framework/controls/ControlMouse.h"
#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>

namespace RBGL {
class RBGLCanvas;
}

namespace Veltane {

class Button final : public RBGLSprites::RBGLSprite {
 public:
  // Picture, centred, group 3, priority 9, then x, y (negative from the
  // right or bottom edge), scale, text, action and disabled.
  explicit Button(const fw::Ref<fw::XmlNode>& node);

  // The action handed to the game surface.
  std::string Name;
  // The caption.
  std::string Text;

  [[nodiscard]] bool Disabled() const noexcept { return mDisabled; }
  // A disabled button is drawn at opacity 0.4; setting the value it has
  // already changes nothing, the opacity included.
  void SetDisabled(bool value);

  // The frame step and the caption (the sprite's NextFrame and PaintOver).
  void Event_NextFrame(double dt);
  void Event_PaintOver(const fw::Ref<RBGL::RBGLGraphics>& g);
  // The caption is drawn too.
  [[nodiscard]] uint64_t Look() const override;

 private:
  // The tests look at the pressed state.
  friend struct ButtonTestPeer;

  [[nodiscard]] bool private_Down() const noexcept { return private_down; }
  [[nodiscard]] bool private_Pending() const noexcept { return private_up; }

  // Whether the place, as fw::ControlMouse gives it for the canvas, lies
  // on the button.
  [[nodiscard]] bool OverPlace(const fw::ControlMouse::Point& place, const RBGL::RBGLCanvas& canvas);

  bool mDisabled = false;
  bool private_down = false;
  bool private_clicked = false;
  bool private_up = false;
  // The press count (fw::Mouse::PressCount) at the last active step.
  uint64_t private_press = 0;
};

}  // namespace Veltane
