#pragma once
// The mouse position as a control sees it: whole pixels from the top-left
// corner of the content of the control's window, read at the moment of the
// call (not from the event queue). Subtract the control's Left and Top for
// a position inside the control; a magnified control (DisplayScale) counts
// its own unscaled pixels, as its mouse events do. A control in no window
// reads 0, 0.
//
// Tests and demonstrations may pin the position (in the same window
// coordinates) with SimulatePosition; ClearSimulation returns to the real
// pointer. Main thread only.

namespace fw {
class Canvas;
class CanvasControl;
}

namespace fw::ControlMouse {

[[nodiscard]] int MouseX(const Canvas& control);
[[nodiscard]] int MouseY(const Canvas& control);
[[nodiscard]] int MouseX(const CanvasControl& control);
[[nodiscard]] int MouseY(const CanvasControl& control);

// Where the pointer stood, as MouseX and MouseY give it, when the mouse
// button last went down, and when it last came up. A poll made once a frame
// judges a press or a release by the place it happened: by then the pointer
// may have moved on (a quick flick), or the move that brought it there may
// have come in the same frame as the click (a tap, a tablet, a remote
// desktop). Before the first press or release, and after a release that no
// event told (a reset of the input state), the pointer's place now.
struct Point {
  int x = 0;
  int y = 0;
  // False where the place was never told (a button let go when the window
  // lost the input): the pointer's place now stands in for it.
  bool known = true;
};
[[nodiscard]] Point PressedAt(const Canvas& control);
[[nodiscard]] Point ReleasedAt(const Canvas& control);

// Brings the real pointer back onto the control, to the nearest point of
// its place on the screen, when it lies outside it (a full-screen game whose
// playfield does not fill the screen keeps the pointer on the field). True
// when the pointer was moved; a simulated position, a hidden control or one
// in no window is left as it is.
bool KeepPointerWithin(const Canvas& control);

void SimulatePosition(int x, int y);
void ClearSimulation();

}  // namespace fw::ControlMouse
