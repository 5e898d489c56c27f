/*
 * Reads and switches the display's mode through a backend chosen on first use: RandR in an X11
 * session, otherwise one that reports nothing and refuses to switch. Each RandR operation reads a
 * fresh Head, works under an ErrorTrap and frees the Head again. Arm starts a separate guardian
 * process tied to this one by a pipe, and Disarm dismisses it. SetBackend puts another backend in
 * front of the platform's own.
 */
#include "framework/controls/DisplayModes.h"

#include "framework/base/System.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

// Xlib's macros (None, Bool, Status, ...) clash with the toolkit's names, so
// its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "framework/controls/RandrCrtc_p.h"

extern char** environ;

namespace fw {

namespace {

// No main display: nothing to read, nothing to switch.
class NoDisplayBackend final : public DisplayModeBackend {
 public:
  std::optional<DisplayMode> Current() override { return std::nullopt; }
  std::vector<DisplayMode> Modes() override { return {}; }
  bool Switch(const DisplayMode&) override { return false; }
};

// Xlib's default error handler ends the process. A CRTC or mode that went
// away under us (a monitor unplugged) must only make the call fail, so our
// calls run under a handler of our own, and the toolkit's is put back after.
int gXErrors = 0;
// The count only grows; a trap compares it with the value it noted at its start, so nothing has to
// be reset between traps.
int CountError(Display*, XErrorEvent*) {
  ++gXErrors;
  return 0;
}

class ErrorTrap final {
 public:
  explicit ErrorTrap(Display* dpy) : dpy_(dpy) {
    // X errors arrive late. This round trip delivers those of earlier requests to the previous
    // handler, before ours is installed and the count noted.
    XSync(dpy_, False);
    errors_ = gXErrors;
    previous_ = XSetErrorHandler(CountError);
  }
  ~ErrorTrap() {
    // Errors of the trapped requests must arrive while our handler is still in place; the previous
    // one could end the process.
    XSync(dpy_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  [[nodiscard]] bool Failed() {
    // Without the round trip an error still on its way would be missed and the call taken for a
    // success.
    XSync(dpy_, False);
    return gXErrors != errors_;
  }

 private:
  Display* dpy_;
  int errors_ = 0;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

double RateOf(const XRRModeInfo& m) {
  if (m.hTotal == 0 || m.vTotal == 0) return 0;
  // Pixels per second over pixels per frame, blanking included: 148500000 / (2200 * 1125) gives 60
  // Hz.
  return static_cast<double>(m.dotClock) / (static_cast<double>(m.hTotal) * static_cast<double>(m.vTotal));
}

// RandR 1.2 on the CRTC that drives the primary output (or the first
// connected output that has one). A connection of our own to the server,
// apart from the toolkit's, so nothing here waits on the toolkit's queue.
class X11Backend final : public DisplayModeBackend {
 public:
  static std::shared_ptr<X11Backend> Open() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Primary outputs came with RandR 1.3, but the calls on CRTCs and outputs need at least 1.2;
    // an older server counts as no backend.
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor) ||
        major < 1 || (major == 1 && minor < 2)) {
      XCloseDisplay(dpy);
      return nullptr;
    }
    return std::shared_ptr<X11Backend>(new X11Backend(dpy));
  }

  ~X11Backend() override {
    // The guardian is dismissed before the connection closes, so a normal teardown does not look
    // to it like a crash.
    Disarm();
    XCloseDisplay(dpy_);
  }

  std::optional<DisplayMode> Current() override {
    ErrorTrap trap(dpy_);
    Head s = Read();
    if (!s.res) return std::nullopt;
    std::optional<DisplayMode> result;
    if (s.crtc) {
      for (int i = 0; i < s.res->nmode; ++i) {
        // A CRTC that is switched off has a mode that matches none in the list, and the result
        // stays empty.
        if (s.res->modes[i].id == s.crtc->mode) result = ModeOf(s.res->modes[i], s.crtc->rotation);
      }
    }
    Free(s);
    return result;
  }

  std::vector<DisplayMode> Modes() override {
    ErrorTrap trap(dpy_);
    Head s = Read();
    std::vector<DisplayMode> modes;
    if (s.res && s.output) {
      // The output lists only mode ids; their sizes and timings are in the screen resources. The
      // order of the output's own list is kept.
      for (int k = 0; k < s.output->nmode; ++k) {
        for (int i = 0; i < s.res->nmode; ++i) {
          if (s.res->modes[i].id == s.output->modes[k])
            modes.push_back(ModeOf(s.res->modes[i], s.crtc ? s.crtc->rotation : RR_Rotate_0));
        }
      }
    }
    Free(s);
    return modes;
  }

  bool Switch(const DisplayMode& mode) override {
    ErrorTrap trap(dpy_);
    Head s = Read();
    bool ok = false;
    if (s.res && s.crtc && s.crtcId)
      ok = randr::SetCrtcMode(dpy_, s.res, s.crtcId, static_cast<RRMode>(mode.Id)) && !trap.Failed();
    Free(s);
    return ok;
  }

  void Arm(const DisplayMode& userMode) override {
    // One guardian at a time: a second Arm changes nothing, and the first user mode stays the one
    // to be restored.
    if (guardianPid_ > 0) return;
    RRCrtc crtc = 0;
    {
      ErrorTrap trap(dpy_);
      Head s = Read();
      crtc = s.crtcId;
      Free(s);
    }
    const std::string path = DisplayModes::GuardianPath();
    if (!crtc || path.empty()) {
      System::DebugLog("Display guardian not started: no guardian program or no CRTC");
      return;
    }
    int fds[2];
    // Close-on-exec matters for the write end: if the guardian inherited it, its own copy would
    // hold the pipe open and it would never see the end of input when the game dies.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string display = DisplayString(dpy_);
    const std::string crtcText = std::to_string(crtc);
    const std::string modeText = std::to_string(userMode.Id);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(display.c_str()),
                    const_cast<char*>(crtcText.c_str()), const_cast<char*>(modeText.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on descriptor 0 does not carry close-on-exec, so the guardian reads the pipe
    // as its standard input.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A Ctrl-C at the terminal goes to the whole foreground group; the
    // guardian must outlive the game to do its work.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 puts the guardian in a new process group of its own.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Only the guardian reads; this process keeps the write end open for as long as the guardian
    // is to stand by.
    close(fds[0]);
    if (rc != 0) {
      close(fds[1]);
      System::DebugLog("Display guardian could not be started");
      return;
    }
    guardianPid_ = pid;
    guardianPipe_ = fds[1];
  }

  void Disarm() override {
    if (guardianPid_ <= 0) return;
    // The byte must go out before the pipe closes: an end of input without it makes the guardian
    // restore the user's mode.
    const char done = 'D';
    (void)!write(guardianPipe_, &done, 1);
    close(guardianPipe_);
    int status = 0;
    // Collects the ended guardian so that it does not stay behind as a zombie process.
    waitpid(guardianPid_, &status, 0);
    guardianPid_ = -1;
    guardianPipe_ = -1;
  }

 private:
  // What one Read found. Every pointer is either null or owned by the Head, and Free releases
  // them; crtcId is 0 when no connected output has a CRTC.
  struct Head {
    XRRScreenResources* res = nullptr;
    XRROutputInfo* output = nullptr;
    XRRCrtcInfo* crtc = nullptr;
    RRCrtc crtcId = 0;
  };

  explicit X11Backend(Display* dpy) : dpy_(dpy) {}

  Head Read() {
    Head s;
    const ::Window root = DefaultRootWindow(dpy_);
    s.res = XRRGetScreenResourcesCurrent(dpy_, root);
    if (!s.res) return s;
    RROutput primary = XRRGetOutputPrimary(dpy_, root);
    // Keeps the output's info in the Head only when it is connected and driven by a CRTC;
    // otherwise the info is freed here.
    auto take = [&](RROutput id) {
      XRROutputInfo* info = XRRGetOutputInfo(dpy_, s.res, id);
      if (info && info->connection == RR_Connected && info->crtc) {
        s.output = info;
        s.crtcId = info->crtc;
        return true;
      }
      if (info) XRRFreeOutputInfo(info);
      return false;
    };
    // The primary output may be unset, unplugged or switched off; then the first usable output in
    // the server's list serves.
    if (!primary || !take(primary)) {
      for (int i = 0; i < s.res->noutput && !s.output; ++i) take(s.res->outputs[i]);
    }
    if (s.crtcId) s.crtc = XRRGetCrtcInfo(dpy_, s.res, s.crtcId);
    return s;
  }

  static void Free(Head& s) {
    if (s.crtc) XRRFreeCrtcInfo(s.crtc);
    if (s.output) XRRFreeOutputInfo(s.output);
    if (s.res) XRRFreeScreenResources(s.res);
    // Cleared so that a second Free does no harm.
    s = Head{};
  }

  DisplayMode ModeOf(const XRRModeInfo& m, Rotation rotation) const {
    DisplayMode mode;
    // RandR gives a mode's size unrotated. On a screen turned by 90 or 270 degrees a 1920 by 1080
    // mode is reported as 1080 by 1920, as the user sees it.
    const bool sideways = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
    mode.Width = static_cast<int>(sideways ? m.height : m.width);
    mode.Height = static_cast<int>(sideways ? m.width : m.height);
    // A depth-24 X screen keeps 32 bits per pixel.
    const int depth = DefaultDepth(dpy_, DefaultScreen(dpy_));
    mode.Depth = depth == 24 ? 32 : depth;
    mode.Id = m.id;
    mode.Rate = RateOf(m);
    return mode;
  }

  Display* dpy_;
  pid_t guardianPid_ = -1;
  int guardianPipe_ = -1;
};

// Guards both pointers below. Callers get a shared pointer, so a backend stays alive in their
// hands even after it is replaced.
std::mutex gMutex;
std::shared_ptr<DisplayModeBackend> gOverride;
std::shared_ptr<DisplayModeBackend> gPlatform;

}  // namespace

namespace DisplayModes {

bool IsX11Session() {
  // A running application knows its platform for certain; before there is one, the environment
  // decides, and a Wayland display counts against X11 even when DISPLAY is set too.
  if (QGuiApplication::instance()) return QGuiApplication::platformName() == QLatin1String("xcb");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return display && *display && !(wayland && *wayland);
}

std::shared_ptr<DisplayModeBackend> Backend() {
  std::lock_guard lock(gMutex);
  if (gOverride) return gOverride;
  // Chosen once and kept, even when it is the backend without a display, so a later change of the
  // environment has no effect.
  if (!gPlatform) {
    std::shared_ptr<DisplayModeBackend> x11;
    if (IsX11Session()) x11 = X11Backend::Open();
    gPlatform = x11 ? x11 : std::make_shared<NoDisplayBackend>();
  }
  return gPlatform;
}

void SetBackend(std::shared_ptr<DisplayModeBackend> backend) {
  std::lock_guard lock(gMutex);
  // An empty pointer ends the override, and Backend goes back to the platform's own.
  gOverride = std::move(backend);
}

std::optional<DisplayMode> ExactMode(int width, int height) {
  std::optional<DisplayMode> best;
  for (const DisplayMode& m : Backend()->Modes()) {
    if (m.Width != width || m.Height != height) continue;
    // The highest rate wins: of 50 and 60 Hz at the same size, 60 is taken. On equal rates the
    // earlier mode stays.
    if (!best || m.Rate > best->Rate) best = m;
  }
  return best;
}

std::string GuardianPath() {
  std::error_code ec;
  // The link names the running program itself, so the guardian is found beside it whatever the
  // working directory is.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "veltane-display-guardian";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
#ifdef VELTANE_DISPLAY_GUARDIAN
  if (access(VELTANE_DISPLAY_GUARDIAN, X_OK) == 0) return VELTANE_DISPLAY_GUARDIAN;
#endif
  // Empty means no executable guardian was found; Arm then logs that and starts none.
  return {};
}

}  // namespace DisplayModes

}  // namespace fw
