#include "game/screens/Button.h"

#include "game/combat/Cursor.h"
#include "game/content/GameHost.h"
#include "game/content/Images.h"
#include "game/content/Veltane.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/VeltaneScreen.h"

#include "ui/WindowTVX.h"

#include "sprites/RBGLSpriteView.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

#include "core/XMLData.h"

#include "framework/controls/ControlMouse.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/Window.h"

#include <GL/gl.h>

#include <functional>
#include <string>

namespace Veltane {

namespace {

bool IsActiveWindow(const fw::Ref<fw::Window>& window) {
  if (GameHost::IsWindowActive.IsImplemented()) return GameHost::IsWindowActive(window);
  return window.Cast<WindowTVX>()->IsActive;
}

}  // namespace

Button::Button(const fw::Ref<fw::XmlNode>& node) {
  const XMLData data(node);
  SetImage(Images::Button());
  SetCentered(true);
  SetGroup(3);
  Priority = 9;
  X = data.GetDouble("@x", 0.0);
  if (X < 0) X = static_cast<double>(WindowWidth) + X;
  Y = data.GetDouble("@y", 0.0);
  if (Y < 0) Y = static_cast<double>(WindowHeight) + Y;
  SetScale(data.GetDouble("@scale", 1.0));
  Text = data.GetRawString("@text", "");
  Name = data.GetRawString("@action", "");
  SetDisabled(data.GetBoolean("@disabled", false));
  // A press already held when the button came (the click that opened its
  // screen) is not a press on it.
  private_press = fw::Mouse::PressCount();
  RBGLSprite::NextFrame = [this](double dt) { Event_NextFrame(dt); };
  PaintOver = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_PaintOver(g); };
}

void Button::SetDisabled(bool value) {
  if (value != mDisabled) Opacity = value ? 0.4 : 1.0;
  mDisabled = value;
}

void Button::Event_NextFrame(double) {
  const fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  if (!view) return;
  const fw::Ref<fw::Window> window = view->Window();
  if (!window || mDisabled || !IsActiveWindow(window)) return;

  // The action may replace the page and free it: the button and its view
  // stay alive for the rest of this step.
  const fw::Ref<RBGLSprite> keepSelf(shared_from_this());
  const fw::Ref<RBGLSprites::RBGLSpriteView> keepView = view;
  if (private_up) {
    private_up = false;
    view->Canvas().Cast<ScreenHost>()->ButtonClicked(Name);
  }

  // Buttons step before the cursor (priority 9 below 10), so this is where
  // the pointer stood in the previous frame.
  bool over = false;
  const fw::Ref<Cursor> cursor = view.Cast<VeltaneScreen>()->Cursor();
  if (cursor) over = IntersectingPoint(cursor->X, cursor->Y);

  if (private_down) {
    SetImage(Images::ButtonDown());
  } else if (over) {
    SetImage(Images::ButtonHover());
  } else {
    SetImage(Images::Button());
  }

  // A press or a release since the last step is judged where it happened,
  // not where the cursor stood a frame ago: a tap whose move came in the
  // same frame as the click would otherwise only move the cursor. A press
  // held since before goes on by the cursor, which is how a held button
  // slides on and off.
  const bool held = fw::Mouse::ButtonDown();
  const uint64_t press = fw::Mouse::PressCount();
  // An action reported above may have taken the page off the surface.
  const fw::Ref<RBGL::RBGLCanvas> canvas = view->Canvas();
  if (cursor && canvas) {
    if (held && press != private_press) {
      over = OverPlace(fw::ControlMouse::PressedAt(*canvas), *canvas);
    } else if (!held && private_down) {
      // A press let go without a release of its own (the window lost the
      // input) was given up, not clicked.
      const fw::ControlMouse::Point released = fw::ControlMouse::ReleasedAt(*canvas);
      over = released.known && OverPlace(released, *canvas);
    }
  }
  private_press = press;

  if (!held) {
    if (private_down) private_clicked = over;
    private_down = false;
  } else if (over != private_down) {
    PlaySound("interface/beep.wav", 1.0, ScreenX(), true);
    private_down = over;
  }

  if (private_clicked) {
    private_up = true;
    private_clicked = false;
  }
}

bool Button::OverPlace(const fw::ControlMouse::Point& place, const RBGL::RBGLCanvas& canvas) {
  // In the cursor's coordinates: the screens cover the canvas from its
  // top-left corner.
  return IntersectingPoint(static_cast<double>(place.x - canvas.Left()), static_cast<double>(place.y - canvas.Top()));
}

uint64_t Button::Look() const {
  return MixLook(RBGLSprite::Look(), static_cast<uint64_t>(std::hash<std::string>{}(Text)));
}

void Button::Event_PaintOver(const fw::Ref<RBGL::RBGLGraphics>& g) {
  const double scale = Scale();
  glPushMatrix();
  // The caption is laid out in screen pixels; only the picture keeps the
  // button's scale.
  if (scale != 0.0) glScalef(static_cast<float>(1.0 / scale), static_cast<float>(1.0 / scale), 1.0f);
  try {
    g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(255, 255, 255), Opacity));
    g->SetTextFont("Veltane Sans Bold");
    g->SetBold(true);
    g->SetTextSize(20.0 * scale);
    if (!Text.empty()) g->DrawString(Text, -0.5 * g->StringWidth(Text), g->TextHeight() - 0.75 * g->TextAscent());
  } catch (...) {
    glPopMatrix();
    throw;
  }
  glPopMatrix();
}

}  // namespace Veltane
