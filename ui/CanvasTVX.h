#pragma once
// The base of the library's custom-drawn controls: a canvas that paints an
// optional dual-resolution backdrop centred at the window's scale before
// anything else, and keeps a record of the mouse (inside or not, button
// down, press point and last reported drag) for its subclasses.
//
// Set handlers on Events.<Name>; the canvas's own events are the class's.

#include "framework/controls/CanvasControl.h"
#include "framework/base/Event.h"
#include "framework/graphics/Graphics.h"
#include "framework/base/Ref.h"

#include "ui/PictureTVX.h"

#include <cstdint>

class CanvasTVX : public fw::CanvasControl {
 public:
  CanvasTVX();

  [[nodiscard]] fw::Ref<PictureTVX> BackdropTVX() const { return mBackdropTVX; }
  void SetBackdropTVX(const fw::Ref<PictureTVX>& picture);
  [[nodiscard]] bool CheckMouseWithin(int64_t x, int64_t y) const;

  bool MouseIsWithin = false;
  bool MouseIsDown = false;
  int64_t MouseLastDragX = 0;
  int64_t MouseLastDragY = 0;

  struct EventSet {
    fw::Event<void(fw::Graphics& g)> Paint;
    fw::Event<bool(int x, int y)> MouseDown;
    fw::Event<void(int x, int y)> MouseUp;
    fw::Event<void(int x, int y)> MouseDrag;
    fw::Event<void()> MouseEnter;
    fw::Event<void()> MouseExit;
    fw::Event<void(int x, int y)> MouseMove;
    fw::Event<void()> Deactivate;
    fw::Event<void()> Activate;
    fw::Event<void()> Open;
  } Events;

 protected:
  // The window's scale factor as a whole number (1 without a window).
  [[nodiscard]] virtual int64_t WindowScale() const;

 private:
  void HandlePaint(fw::Graphics& g);
  fw::Ref<PictureTVX> mBackdropTVX;
  bool WantsMouseUpEvent = false;
};
