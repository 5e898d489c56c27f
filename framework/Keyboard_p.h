#pragma once
// The key table of fw::Keyboard, shared with its tests.

namespace fw::Keyboard {

// The virtual key code of a toolkit key (Qt::Key value) and its keypad flag;
// -1 for keys without one.
[[nodiscard]] int private_virtual_code(int toolkitKey, bool keypad);

// Tells the input listeners that input arrived (the simulated pointer's
// moves come through here).
void private_tell_input();

}  // namespace fw::Keyboard
