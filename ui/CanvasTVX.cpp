/*
 * Stands between the framework's canvas events and the handlers in Events: each framework event
 * first updates the mouse record and then goes on to its counterpart, so a handler reads current
 * values. Painting draws the backdrop first and raises Paint last, which lets a subclass draw on
 * top of it.
 */
#include "ui/CanvasTVX.h"

#include "framework/base/Exceptions.h"
#include "framework/controls/Window.h"

#include "ui/ExtensionGraphics.h"

CanvasTVX::CanvasTVX() {
  fw::CanvasControl::Paint = [this](fw::Graphics& g) { HandlePaint(g); };
  fw::CanvasControl::MouseDown = [this](int x, int y) {
    MouseLastDragX = x;
    MouseLastDragY = y;
    MouseIsWithin = CheckMouseWithin(x, y);
    MouseIsDown = true;
    // The handler's answer decides only whether the release is reported: after false, MouseUp
    // still clears MouseIsDown but raises no event.
    WantsMouseUpEvent = Events.MouseDown(x, y);
    // Always followed, so drags and the release reach the canvas.
    return true;
  };
  fw::CanvasControl::MouseUp = [this](int x, int y) {
    MouseIsWithin = CheckMouseWithin(x, y);
    MouseIsDown = false;
    if (WantsMouseUpEvent) Events.MouseUp(x, y);
  };
  fw::CanvasControl::MouseDrag = [this](int x, int y) {
    // Repeated reports at one point are dropped, the press point included.
    if (x == MouseLastDragX && y == MouseLastDragY) return;
    MouseLastDragX = x;
    MouseLastDragY = y;
    MouseIsWithin = CheckMouseWithin(x, y);
    Events.MouseDrag(x, y);
  };
  fw::CanvasControl::MouseEnter = [this] {
    MouseIsWithin = true;
    Events.MouseEnter();
  };
  fw::CanvasControl::MouseExit = [this] {
    MouseIsWithin = false;
    Events.MouseExit();
  };
  fw::CanvasControl::MouseMove = [this](int x, int y) {
    MouseIsWithin = CheckMouseWithin(x, y);
    Events.MouseMove(x, y);
  };
  fw::CanvasControl::Deactivate = [this] { Events.Deactivate(); };
  fw::CanvasControl::Activate = [this] { Events.Activate(); };
  fw::CanvasControl::Open = [this] { Events.Open(); };
}

void CanvasTVX::SetBackdropTVX(const fw::Ref<PictureTVX>& picture) {
  mBackdropTVX = picture;
  Invalidate(true);
}

bool CanvasTVX::CheckMouseWithin(int64_t x, int64_t y) const {
  // Both edges are exclusive of the size: at width 16, x counts from 0 to 15.
  return x >= 0 && y >= 0 && x <= Width() - 1 && y <= Height() - 1;
}

int64_t CanvasTVX::WindowScale() const {
  fw::Ref<fw::Window> window;
  try {
    window = TrueWindow();
  } catch (const fw::NilObjectException&) {
    window = nullptr;
  }
  if (window.IsNil()) return 1;
  // The fraction is cut off, so 1.5 gives 1 and 2.0 gives 2.
  return std::max<int64_t>(1, static_cast<int64_t>(ScaleFactor()));
}

void CanvasTVX::HandlePaint(fw::Graphics& g) {
  if (mBackdropTVX && mBackdropTVX->Pic) {
    // A picture larger than the canvas gets a negative offset and overhangs evenly: width 100 with
    // a picture of 140 gives -20.
    const auto x = static_cast<int64_t>((Width() - mBackdropTVX->Pic->Width()) * 0.5);
    const auto y = static_cast<int64_t>((Height() - mBackdropTVX->Pic->Height()) * 0.5);
    ExtensionGraphics::DrawPictureTVX(g, mBackdropTVX, x, y, WindowScale());
  }
  Events.Paint(g);
}
