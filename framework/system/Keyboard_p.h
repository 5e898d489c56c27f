#pragma once
// The key table of fw::Keyboard, shared with its tests, and the pointer
// state it shares with fw::ControlMouse.

#include <optional>

namespace fw::Keyboard {

// The virtual key code of a toolkit key (Qt::Key value) and its keypad flag;
// -1 for keys without one.
[[nodiscard]] int private_virtual_code(int toolkitKey, bool keypad);

// Tells the input listeners that input arrived (the simulated pointer's
// moves come through here).
void private_tell_input();

// A place the pointer stood: on the screen, or, while the position is
// simulated, in the window coordinates the simulation speaks; not known
// when nothing told it (a simulated press without a simulated position).
struct private_pointer_place {
  int x = 0;
  int y = 0;
  bool simulated = false;
  bool known = false;
};

// The simulated pointer position, in window coordinates, while one is
// pinned (fw::ControlMouse::SimulatePosition).
std::optional<private_pointer_place>& private_simulated_position();

// Where the pointer stood when the mouse button last went down, and when
// it last came up.
[[nodiscard]] private_pointer_place private_pressed_at();
[[nodiscard]] private_pointer_place private_released_at();

}  // namespace fw::Keyboard
