#include "framework/system/Keyboard.h"
#include "framework/system/Keyboard_p.h"
#include "framework/base/System.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kCodeCount = 128;

// How long a click on a window that was not active waits for the window
// system to activate that window (a loaded machine takes its time).
constexpr double kActivationWaitMicroseconds = 2e6;

// One key or the mouse button as the polls see it. A press that came and
// went between two polls (a tap or click shorter than a frame) is latched:
// it reads as down to every poll until control is back in the event loop,
// so the frame that polls after it sees it once.
struct Latch {
  bool held = false;
  bool polled = false;    // a poll saw the current press while it was held
  bool latchable = true;  // the current press may be latched
  bool latched = false;
  uint64_t press = 0;  // counts the presses
  uint64_t latchedPress = 0;
  uint64_t clearQueuedFor = 0;  // the latched press whose letting go is queued
  // The press was made in a window that was not the active one: the window
  // system activates it a moment later, and the press belongs to that
  // window's first turn once active. Until then polls (the cursor's, which
  // reads the button in any window) do not use it up, so that the controls
  // which act only in the active window still see it.
  bool awaitingActivation = false;
  // On fw::System::Microseconds' clock.
  double pressedAt = 0;

  // True for a new press.
  bool Set(bool down, bool mayLatch) {
    if (down == held) return false;
    held = down;
    if (down) {
      ++press;
      polled = false;
      latchable = mayLatch;
    } else if (!polled && latchable) {
      latched = true;
      latchedPress = press;
    }
    return down;
  }

  bool Poll() {
    if (held) {
      // Seen while held: its release needs no latch, and an older latched
      // press is covered by this one. Seen while its window waited to be
      // activated, it was not seen by the controls that act only in the
      // active window: its release still latches it for them.
      if (!awaitingActivation) polled = true;
      latched = false;
      return true;
    }
    if (!latched) return false;
    if (awaitingActivation) {
      // An activation that never comes (a window manager that refuses it)
      // does not keep the press down for good.
      if (fw::System::Microseconds() - pressedAt < kActivationWaitMicroseconds) return true;
      awaitingActivation = false;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
      // No event loop to wait for: the first poll takes the press.
      latched = false;
      return true;
    }
    // Every poll of this turn of the event loop (all the sprites and
    // screens of a frame) sees the press; the next turn lets it go, unless
    // a newer press was latched meanwhile.
    if (clearQueuedFor != latchedPress) {
      clearQueuedFor = latchedPress;
      Latch* self = this;  // lives in the process-wide state
      const uint64_t which = latchedPress;
      QMetaObject::invokeMethod(
          app,
          [self, which] {
            if (self->latched && self->latchedPress == which) self->latched = false;
          },
          Qt::QueuedConnection);
    }
    return true;
  }

  void Reset() {
    held = false;
    polled = false;
    latched = false;
    awaitingActivation = false;
  }
};

struct InputState {
  std::array<Latch, kCodeCount> keys;
  // The code each physical key (by its scan code) went down as. A key can
  // come back up as another symbol (Shift pressed meanwhile, a layout that
  // puts another sign on the shifted key); its release must clear the code
  // it pressed, or that key would read as held for good.
  std::unordered_map<quint32, int> pressed;
  int buttons = 0;  // held buttons, as a bit set of the toolkit's buttons
  bool simulatedButton = false;
  // The press being delivered now is the secondary button's alone.
  bool contextual = false;
  Latch button;
  // The top-level window the button was last pressed in.
  QPointer<QWindow> buttonWindow;
  int x = 0;
  int y = 0;
  // The pinned position of fw::ControlMouse::SimulatePosition.
  std::optional<fw::Keyboard::private_pointer_place> simulatedPosition;
  // Where the pointer stood at the button's last press and release: a
  // poll once a frame comes after the pointer may have moved on.
  fw::Keyboard::private_pointer_place pressedAt;
  fw::Keyboard::private_pointer_place releasedAt;
};

InputState& State() {
  static InputState state;
  return state;
}

// Listeners by id, in the order they came.
template <class Listener>
struct ListenerList {
  int next = 1;
  std::vector<std::pair<int, Listener>> listeners;

  int Add(Listener listener) {
    const int id = next++;
    listeners.emplace_back(id, std::move(listener));
    return id;
  }
  void Remove(int id) {
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
  }
};

ListenerList<fw::Keyboard::PressListener>& Listeners() {
  static auto* listeners = new ListenerList<fw::Keyboard::PressListener>();
  return *listeners;
}

void TellPress(int code) {
  // A copy: a listener may add or remove listeners.
  const auto listeners = Listeners().listeners;
  for (const auto& [id, listener] : listeners)
    if (listener) listener(code);
}

ListenerList<fw::Keyboard::InputListener>& InputListenerList() {
  static auto* listeners = new ListenerList<fw::Keyboard::InputListener>();
  return *listeners;
}

void TellInput() {
  // Most events find no listener or one: no copy is made for them. With
  // more, a copy, since a listener may add or remove listeners.
  const auto& all = InputListenerList().listeners;
  if (all.empty()) return;
  if (all.size() == 1) {
    const fw::Keyboard::InputListener listener = all.front().second;
    if (listener) listener();
    return;
  }
  const auto listeners = all;
  for (const auto& [id, listener] : listeners)
    if (listener) listener();
}

// The top-level window an event's object belongs to.
QWindow* TopWindowOf(QObject* object) {
  if (auto* window = qobject_cast<QWindow*>(object)) {
    while (window->parent()) window = window->parent();
    return window;
  }
  if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window()->windowHandle();
  return nullptr;
}

// The press on this window is one the window system answers by activating
// the window: the window is not the one with the focus and can take it.
bool AwaitsActivation(const QWindow* window) {
  if (!window || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  if (window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) return false;
  const QWindow* focus = QGuiApplication::focusWindow();
  while (focus && focus->parent()) focus = focus->parent();
  return focus != window;
}

// where: the place of the event that changed the button; a simulated
// position, while one is pinned, stands for it.
void UpdateButton(bool latchable, QObject* target, fw::Keyboard::private_pointer_place where) {
  InputState& s = State();
  if (s.simulatedPosition) where = *s.simulatedPosition;
  const bool wasHeld = s.button.held;
  if (s.button.Set(s.buttons != 0 || s.simulatedButton, latchable)) {
    s.buttonWindow = TopWindowOf(target);
    s.button.awaitingActivation = latchable && AwaitsActivation(s.buttonWindow.data());
    s.button.pressedAt = fw::System::Microseconds();
    s.pressedAt = where;
  } else if (wasHeld && !s.button.held) {
    s.releasedAt = where;
  }
}

// A press on a menu or on a modal window is not latched: those act on the
// release themselves, and a latch would pass their click on to the window
// beneath once they have closed.
bool ButtonLatchable(QObject* target) {
  const auto* window = qobject_cast<QWindow*>(target);
  if (!window) return true;
  return window->type() != Qt::Popup && window->modality() == Qt::NonModal;
}

// The modifier keys (Command, Shift, Caps Lock, Option, Control, both
// sides) are a state that other input is read with, not commands: a tap of
// one means nothing, and a latched one would turn a later click into a
// Command-click.
bool IsModifier(int code) { return code >= 0x36 && code <= 0x3E; }

// A modifier's own press or release can go to a window that no longer
// takes it: typed while a pop-up closes, the press went to the pop-up, and
// Control-Q would reach the game as a plain Q. Every other key's event says
// which modifiers the window system holds at that moment: the state follows
// it, and a press found so is told like any other.
void FollowModifiers(Qt::KeyboardModifiers modifiers) {
  InputState& s = State();
  constexpr std::pair<int, Qt::KeyboardModifier> kHeld[] = {{fw::Keyboard::kKeyControl, Qt::ControlModifier},
                                                            {fw::Keyboard::kKeyShift, Qt::ShiftModifier},
                                                            {fw::Keyboard::kKeyOption, Qt::AltModifier}};
  for (const auto& [code, modifier] : kHeld) {
    if (s.keys[static_cast<size_t>(code)].Set(modifiers.testFlag(modifier), false)) TellPress(code);
  }
}

// Keys typed into a modal window or a menu (a name in a dialog) are not
// latched either: they would reach the game as commands once it closed.
bool KeyLatchable(int code) {
  if (IsModifier(code)) return false;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
  if (QGuiApplication::modalWindow()) return false;
  const QWindow* focus = QGuiApplication::focusWindow();
  return !focus || focus->type() != Qt::Popup;
}

// A change of the active window: keys latched so far were typed into
// another window. A latched click is kept only by the window it was made
// in, when that window is the one becoming active: the click that brought
// it forward is its first click, not one meant for another window.
void DropLatches(QObject* watched, bool activated) {
  InputState& s = State();
  const QWindow* window = TopWindowOf(watched);
  const bool ownClick = window != nullptr && window == s.buttonWindow.data();
  if (activated ? !ownClick : ownClick || s.buttonWindow.isNull()) {
    s.button.latched = false;
    s.button.awaitingActivation = false;
  } else if (activated) {
    // Its window's turn has come: the press is used up like any other.
    s.button.awaitingActivation = false;
  }
  for (Latch& key : s.keys) key.latched = false;
}

struct KeyEntry {
  int key;
  int code;
};

// Keys off the keypad. Letters and digits come by their toolkit codes,
// which do not depend on Shift.
constexpr KeyEntry kMainKeys[] = {
    {Qt::Key_A, 0x00}, {Qt::Key_S, 0x01}, {Qt::Key_D, 0x02}, {Qt::Key_F, 0x03},
    {Qt::Key_H, 0x04}, {Qt::Key_G, 0x05}, {Qt::Key_Z, 0x06}, {Qt::Key_X, 0x07},
    {Qt::Key_C, 0x08}, {Qt::Key_V, 0x09}, {Qt::Key_B, 0x0B}, {Qt::Key_Q, 0x0C},
    {Qt::Key_W, 0x0D}, {Qt::Key_E, 0x0E}, {Qt::Key_R, 0x0F}, {Qt::Key_Y, 0x10},
    {Qt::Key_T, 0x11}, {Qt::Key_1, 0x12}, {Qt::Key_Exclam, 0x12}, {Qt::Key_2, 0x13},
    {Qt::Key_At, 0x13}, {Qt::Key_3, 0x14}, {Qt::Key_NumberSign, 0x14}, {Qt::Key_4, 0x15},
    {Qt::Key_Dollar, 0x15}, {Qt::Key_6, 0x16}, {Qt::Key_AsciiCircum, 0x16}, {Qt::Key_5, 0x17},
    {Qt::Key_Percent, 0x17}, {Qt::Key_Equal, 0x18}, {Qt::Key_Plus, 0x18}, {Qt::Key_9, 0x19},
    {Qt::Key_ParenLeft, 0x19}, {Qt::Key_7, 0x1A}, {Qt::Key_Ampersand, 0x1A}, {Qt::Key_Minus, 0x1B},
    {Qt::Key_Underscore, 0x1B}, {Qt::Key_8, 0x1C}, {Qt::Key_Asterisk, 0x1C}, {Qt::Key_0, 0x1D},
    {Qt::Key_ParenRight, 0x1D}, {Qt::Key_BracketRight, 0x1E}, {Qt::Key_BraceRight, 0x1E},
    {Qt::Key_O, 0x1F}, {Qt::Key_U, 0x20}, {Qt::Key_BracketLeft, 0x21}, {Qt::Key_BraceLeft, 0x21},
    {Qt::Key_I, 0x22}, {Qt::Key_P, 0x23}, {Qt::Key_Return, 0x24}, {Qt::Key_L, 0x25},
    {Qt::Key_J, 0x26}, {Qt::Key_Apostrophe, 0x27}, {Qt::Key_QuoteDbl, 0x27}, {Qt::Key_K, 0x28},
    {Qt::Key_Semicolon, 0x29}, {Qt::Key_Colon, 0x29}, {Qt::Key_Backslash, 0x2A}, {Qt::Key_Bar, 0x2A},
    {Qt::Key_Comma, 0x2B}, {Qt::Key_Less, 0x2B}, {Qt::Key_Slash, 0x2C}, {Qt::Key_Question, 0x2C},
    {Qt::Key_N, 0x2D}, {Qt::Key_M, 0x2E}, {Qt::Key_Period, 0x2F}, {Qt::Key_Greater, 0x2F},
    {Qt::Key_Tab, 0x30}, {Qt::Key_Backtab, 0x30}, {Qt::Key_Space, 0x31}, {Qt::Key_QuoteLeft, 0x32},
    {Qt::Key_AsciiTilde, 0x32}, {Qt::Key_Backspace, 0x33}, {Qt::Key_Escape, 0x35},
    {Qt::Key_Control, 0x3B}, {Qt::Key_Shift, 0x38}, {Qt::Key_CapsLock, 0x39}, {Qt::Key_Alt, 0x3A},
    {Qt::Key_AltGr, 0x3D}, {Qt::Key_F17, 0x40}, {Qt::Key_F18, 0x4F}, {Qt::Key_F19, 0x50},
    {Qt::Key_F20, 0x5A}, {Qt::Key_F5, 0x60}, {Qt::Key_F6, 0x61}, {Qt::Key_F7, 0x62},
    {Qt::Key_F3, 0x63}, {Qt::Key_F8, 0x64}, {Qt::Key_F9, 0x65}, {Qt::Key_F11, 0x67},
    {Qt::Key_F13, 0x69}, {Qt::Key_F16, 0x6A}, {Qt::Key_F14, 0x6B}, {Qt::Key_F10, 0x6D},
    {Qt::Key_F12, 0x6F}, {Qt::Key_F15, 0x71}, {Qt::Key_Help, 0x72}, {Qt::Key_Insert, 0x72},
    {Qt::Key_Home, 0x73}, {Qt::Key_PageUp, 0x74}, {Qt::Key_Delete, 0x75}, {Qt::Key_F4, 0x76},
    {Qt::Key_End, 0x77}, {Qt::Key_F2, 0x78}, {Qt::Key_PageDown, 0x79}, {Qt::Key_F1, 0x7A},
    {Qt::Key_Left, 0x7B}, {Qt::Key_Right, 0x7C}, {Qt::Key_Down, 0x7D}, {Qt::Key_Up, 0x7E},
};

constexpr KeyEntry kKeypadKeys[] = {
    {Qt::Key_Period, 0x41}, {Qt::Key_Comma, 0x41}, {Qt::Key_Asterisk, 0x43}, {Qt::Key_Plus, 0x45},
    {Qt::Key_Clear, 0x47}, {Qt::Key_NumLock, 0x47}, {Qt::Key_Slash, 0x4B}, {Qt::Key_Enter, 0x4C},
    {Qt::Key_Minus, 0x4E}, {Qt::Key_Equal, 0x51}, {Qt::Key_0, 0x52}, {Qt::Key_1, 0x53},
    {Qt::Key_2, 0x54}, {Qt::Key_3, 0x55}, {Qt::Key_4, 0x56}, {Qt::Key_5, 0x57},
    {Qt::Key_6, 0x58}, {Qt::Key_7, 0x59}, {Qt::Key_8, 0x5B}, {Qt::Key_9, 0x5C},
    // Keypad keys with Num Lock off arrive as their second meaning.
    {Qt::Key_Insert, 0x52}, {Qt::Key_End, 0x53}, {Qt::Key_Down, 0x54}, {Qt::Key_PageDown, 0x55},
    {Qt::Key_Left, 0x56}, {Qt::Key_Right, 0x58}, {Qt::Key_Home, 0x59}, {Qt::Key_Up, 0x5B},
    {Qt::Key_PageUp, 0x5C}, {Qt::Key_Delete, 0x41},
};

class InputFilter final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    InputState& s = State();
    switch (event->type()) {
      // A press that a menu shortcut takes is never delivered as a KeyPress;
      // the ShortcutOverride sent before it is the one sign of it.
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool press = event->type() != QEvent::KeyRelease;
        // The window system repeats a held key as release-press pairs; the
        // key stays down throughout.
        if (key->isAutoRepeat()) break;
        const bool keypad = key->modifiers().testFlag(Qt::KeypadModifier);
        int code = fw::Keyboard::private_virtual_code(key->key(), keypad);
        const quint32 scan = key->nativeScanCode();
        if (code >= 0 && !IsModifier(code)) FollowModifiers(key->modifiers());
        if (press) {
          if (code >= 0 && scan != 0) s.pressed[scan] = code;
        } else if (scan != 0) {
          if (auto it = s.pressed.find(scan); it != s.pressed.end()) {
            code = it->second;
            s.pressed.erase(it);
          }
        }
        if (code >= 0 && code < kCodeCount && s.keys[static_cast<size_t>(code)].Set(press, KeyLatchable(code)))
          TellPress(code);
        TellInput();
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        s.buttons = static_cast<int>(mouse->buttons());
        if (event->type() != QEvent::MouseMove)
          s.contextual = event->type() != QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton &&
                         mouse->buttons() == Qt::RightButton;
        const QPointF p = mouse->globalPosition();
        s.x = static_cast<int>(p.x());
        s.y = static_cast<int>(p.y());
        UpdateButton(ButtonLatchable(watched), watched, {s.x, s.y, false, true});
        TellInput();
        break;
      }
      // A press latched in one window is not handed to another that comes
      // to the front (a dialog closed by that very click).
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        DropLatches(watched, event->type() == QEvent::WindowActivate);
        TellInput();
        break;
      case QEvent::ApplicationStateChange:
        if (QCoreApplication* app = QCoreApplication::instance();
            app && watched == app &&
            static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
          fw::Keyboard::ResetState();
        }
        TellInput();
        break;
      default:
        break;
    }
    return false;
  }
};

QPointer<InputFilter>& Filter() {
  static QPointer<InputFilter> filter;
  return filter;
}

}  // namespace

namespace fw::Keyboard {

void Install() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || Filter()) return;
  // Parented to the application: it dies with it, and the guard above lets
  // a later application install a new one.
  auto* filter = new InputFilter(app);
  app->installEventFilter(filter);
  Filter() = filter;
}

int private_virtual_code(int toolkitKey, bool keypad) {
  if (keypad) {
    for (const KeyEntry& e : kKeypadKeys)
      if (e.key == toolkitKey) return e.code;
  }
  for (const KeyEntry& e : kMainKeys)
    if (e.key == toolkitKey) return e.code;
  // X11 reports the Windows/Super keys as Meta: the program has no use for
  // them, and Command is the Control key here.
  return -1;
}

bool AsyncKeyDown(int64_t code) {
  Install();
  if (code == kKeyCommand) code = kKeyControl;
  if (code == 0x3E || code == 0x36) return AsyncControlKey();  // right Control, right Command
  if (code == 0x3C) return AsyncShiftKey();    // right Shift
  if (code < 0 || code >= kCodeCount) return false;
  return State().keys[static_cast<size_t>(code)].Poll();
}

bool AsyncCommandKey() { return AsyncControlKey(); }
bool AsyncControlKey() {
  Install();
  return State().keys[kKeyControl].Poll();
}
bool AsyncShiftKey() {
  Install();
  return State().keys[kKeyShift].Poll();
}
bool AsyncOptionKey() {
  Install();
  const bool left = State().keys[kKeyOption].Poll();
  const bool right = State().keys[0x3D].Poll();
  return left || right;
}

bool AltKeyHeldNow() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

void SimulateKey(int64_t code, bool down) {
  Install();
  if (code == kKeyCommand) code = kKeyControl;
  if (code < 0 || code >= kCodeCount) return;
  if (State().keys[static_cast<size_t>(code)].Set(down, !IsModifier(static_cast<int>(code))))
    TellPress(static_cast<int>(code));
  TellInput();
}

int AddPressListener(PressListener listener) {
  Install();
  return Listeners().Add(std::move(listener));
}

void RemovePressListener(int id) { Listeners().Remove(id); }

int AddInputListener(InputListener listener) {
  Install();
  return InputListenerList().Add(std::move(listener));
}

void RemoveInputListener(int id) { InputListenerList().Remove(id); }

void private_tell_input() { TellInput(); }

std::optional<private_pointer_place>& private_simulated_position() { return State().simulatedPosition; }

private_pointer_place private_pressed_at() { return State().pressedAt; }

private_pointer_place private_released_at() { return State().releasedAt; }

void ResetState() {
  InputState& s = State();
  for (Latch& key : s.keys) key.Reset();
  s.pressed.clear();
  s.buttons = 0;
  s.simulatedButton = false;
  s.contextual = false;
  // Let go without an event: where it happened is not known.
  if (s.button.held) s.releasedAt = {};
  s.button.Reset();
}

}  // namespace fw::Keyboard

namespace fw::Mouse {

bool ButtonDown() {
  Keyboard::Install();
  return State().button.Poll();
}

int X() {
  Keyboard::Install();
  return State().x;
}

int Y() {
  Keyboard::Install();
  return State().y;
}

void SimulateButton(bool down) {
  Keyboard::Install();
  State().simulatedButton = down;
  State().contextual = false;
  UpdateButton(true, nullptr, {});
  TellInput();
}

uint64_t PressCount() {
  Keyboard::Install();
  return State().button.press;
}

bool IsContextualClick() {
  Keyboard::Install();
  return State().contextual;
}

void SimulateContextualClick() {
  Keyboard::Install();
  State().contextual = true;
}

}  // namespace fw::Mouse
