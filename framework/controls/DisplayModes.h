#pragma once
// The main display's modes: which one is in force, which ones the screen
// offers, and switching between them. On X11 this speaks RandR to the
// monitor that shows the primary output; elsewhere (Wayland, no display)
// there is no main display to switch and every answer says so.
//
// A switch away from the user's mode starts a guardian: a small process of
// its own that puts the user's mode back when this process ends without
// doing so itself (a crash, a kill). Restoring the user's mode through
// Restore dismisses the guardian. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct DisplayMode {
  int Width = 0;
  int Height = 0;
  // Bits per pixel of the screen.
  int Depth = 32;
  // The back end's own name for the mode (a RandR mode id); 0 for none.
  uint64_t Id = 0;
  // Refresh rate in hertz; 0 when unknown.
  double Rate = 0;

  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// What the display modes rest on. The X11 back end is the real one; tests
// put a fake in its place.
class DisplayModeBackend {
 public:
  virtual ~DisplayModeBackend() = default;
  // The mode in force on the main display; none without a main display.
  [[nodiscard]] virtual std::optional<DisplayMode> Current() = 0;
  // Every mode the main display offers.
  [[nodiscard]] virtual std::vector<DisplayMode> Modes() = 0;
  // Puts the main display into the mode; false when refused. The display
  // may report the new mode only some time after this returns.
  virtual bool Switch(const DisplayMode& mode) = 0;
  // Called before the first switch away from the user's mode: from now on
  // that mode must come back even if the process dies. Disarm is called
  // once the user's mode is back by the program's own doing.
  virtual void Arm(const DisplayMode& userMode) { (void)userMode; }
  virtual void Disarm() {}
};

namespace DisplayModes {

// The back end in use: the one set by SetBackend, else the X11 back end when
// the session is X11 and the server speaks RandR 1.2, else one without a
// display.
[[nodiscard]] std::shared_ptr<DisplayModeBackend> Backend();
// Replaces the back end (tests); nil puts the platform's back end back.
void SetBackend(std::shared_ptr<DisplayModeBackend> backend);

// The program runs on an X11 display (the toolkit's platform is xcb, or,
// before the toolkit is up, DISPLAY is set outside a Wayland session).
[[nodiscard]] bool IsX11Session();

// The mode the main display offers with exactly this size (the highest
// refresh rate among such modes); none when it offers no such mode.
[[nodiscard]] std::optional<DisplayMode> ExactMode(int width, int height);

// The path of the guardian program, looked for beside the running program
// first. Empty when it cannot be found.
[[nodiscard]] std::string GuardianPath();

}  // namespace DisplayModes

}  // namespace fw
