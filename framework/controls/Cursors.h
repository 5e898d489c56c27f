#pragma once
// The mouse cursor: hidden for the whole application while the pointer is
// over the game, and an invisible cursor for single controls and windows.
// One Show undoes any number of Hides. Main thread only.

namespace fw {

class Canvas;
class Window;

namespace Cursors {

// Hides the pointer over every window of the application until Show.
void Hide();
// Brings the pointer back, however many Hides came before.
void Show();
// Whether Hide is in force.
[[nodiscard]] bool Hidden();

// The control or window shows no pointer while the pointer is over it
// (false gives it the ordinary arrow back).
void SetInvisible(Canvas& canvas, bool invisible = true);
void SetInvisible(Window& window, bool invisible = true);
[[nodiscard]] bool IsInvisible(const Canvas& canvas);
[[nodiscard]] bool IsInvisible(const Window& window);

}  // namespace Cursors

}  // namespace fw
