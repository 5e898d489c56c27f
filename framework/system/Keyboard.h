#pragma once
// The state of the keys and the mouse at this moment, as the frame step and
// the game poll it between events: not a queue of presses, but which keys
// are held now, plus the one press of each key or button that came and went
// since the last poll (see AsyncKeyDown and ButtonDown). Keys are named by the original platform's virtual key codes
// (the Q key is 12, Escape 53), so the game's key tables keep their values.
// On Linux there is no Command key: the Control key stands in for it, so
// Command-Q is Control-Q.
//
// The state is fed by an application-wide event filter. It is installed the
// first time any of these functions is called (or by Install), so a key
// held down before that moment reads as up until it is pressed again. When
// the application loses the focus every key and button reads as up: the
// matching releases go to another program. Control, Shift and Alt also
// follow the modifiers that every other key's event carries, so that one
// whose own press or release went elsewhere reads as the window system
// holds it.

#include <cstdint>
#include <functional>

namespace fw::Keyboard {

// Virtual key codes of the keys the program refers to by name.
inline constexpr int kKeyA = 0x00;
inline constexpr int kKeyQ = 0x0C;
inline constexpr int kKeyReturn = 0x24;
inline constexpr int kKeyTab = 0x30;
inline constexpr int kKeySpace = 0x31;
inline constexpr int kKeyDelete = 0x33;
inline constexpr int kKeyEscape = 0x35;
inline constexpr int kKeyCommand = 0x37;
inline constexpr int kKeyShift = 0x38;
inline constexpr int kKeyCapsLock = 0x39;
inline constexpr int kKeyOption = 0x3A;
inline constexpr int kKeyControl = 0x3B;
inline constexpr int kKeyLeftArrow = 0x7B;
inline constexpr int kKeyRightArrow = 0x7C;
inline constexpr int kKeyDownArrow = 0x7D;
inline constexpr int kKeyUpArrow = 0x7E;

// Installs the event filter when the application exists; safe to call
// again. Without an application nothing is installed and every key reads up.
void Install();

// Whether the key with this virtual key code is held down now. Codes the
// platform has no key for read as up. A tap released before any call saw it
// still reads as down, to every call until control is back in the event
// loop, so a tap shorter than a frame reaches the frame that polls after it;
// taps of the modifier keys and keys typed into a modal window or a menu
// are not kept that way, and a window coming to the front lets go of a
// kept tap.
[[nodiscard]] bool AsyncKeyDown(int64_t code);
// The modifier keys; Command is the Control key on Linux.
[[nodiscard]] bool AsyncCommandKey();
[[nodiscard]] bool AsyncControlKey();
[[nodiscard]] bool AsyncShiftKey();
[[nodiscard]] bool AsyncOptionKey();
// Whether an Alt key is held at this moment, as the window system itself
// tells (not the event-fed state above): also a key pressed before this
// program saw any event of it. False without a window system.
[[nodiscard]] bool AltKeyHeldNow();

// Listeners of key presses, called once for each new press of a key as the
// press arrives (not for the window system's repeats of a held key), with
// its virtual key code, after the key state above took it: a shortcut found
// this way is never lost to a tap shorter than a frame. They run inside the
// delivery of the event, so one that does more than note the press defers
// the work to the event loop. Simulated presses reach them too.
using PressListener = std::function<void(int64_t code)>;
// Returns the listener's id, for RemovePressListener.
int AddPressListener(PressListener listener);
void RemovePressListener(int id);

// Listeners of any input: called as each key or mouse event arrives (a
// press, a release, a move of the pointer, a window coming to the front or
// going back), after the state above took it, and for simulated input too.
// A loop that sleeps while nothing moves wakes through them. They run
// inside the delivery of the event, often many times a second: one that
// does more than note the input defers the work to the event loop.
using InputListener = std::function<void()>;
// Returns the listener's id, for RemoveInputListener.
int AddInputListener(InputListener listener);
void RemoveInputListener(int id);

// Sets a key's state as if it had been pressed or released: for tests and
// demonstrations that drive the program without a keyboard. A simulated tap
// without a call in between is kept like a real one.
void SimulateKey(int64_t code, bool down);
// Releases every key and button.
void ResetState();

}  // namespace fw::Keyboard

namespace fw::Mouse {

// Whether a mouse button is held down now (any button). A press that was
// released before any call saw it still reads as down, to every call until
// control is back in the event loop, so a click shorter than a frame reaches
// the frame that polls after it. Presses on menus and modal windows are not
// kept that way, and a window coming to the front lets go of a kept press.
[[nodiscard]] bool ButtonDown();
// The pointer's last known position on the screen, in pixels.
[[nodiscard]] int X();
[[nodiscard]] int Y();
// How many times the button has gone down since the program started. A
// poller that looks once a frame sees a new number when a press began
// since its last look, whether or not the button is still held.
[[nodiscard]] uint64_t PressCount();

// Sets the button state as if the button had been pressed or released; a
// simulated press and release without a call in between is kept like a
// real one.
void SimulateButton(bool down);

// Whether the press being handled now is a contextual click (the secondary
// button alone): a control's MouseDown asks it to offer its menu.
[[nodiscard]] bool IsContextualClick();
// Marks the next press handled as a contextual one (tests); a simulated
// button or a real press clears it.
void SimulateContextualClick();

}  // namespace fw::Mouse
