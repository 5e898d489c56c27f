// The program's start-up, measured on the real application and content:
//
// 1. Time from exec of the real program to the first drawn frame of the
//    menu screen, every content file preloaded by the loading screen on the
//    way; the median of five fresh processes, once with no session bus at
//    all and once with a session bus of our own (a private dbus-daemon), as
//    a desktop would have one, the two taking turns (target: under 1 s);
//    then a second start of five more with a session bus, whose cache
//    folder (where the GL driver keeps the shaders it compiled) is kept
//    from a first run not counted.
// 2. The peak memory of such a run (VmHWM, read at the end of its idle
//    menu; target: under 150 MB); then the median of five more runs with
//    no session bus on a 1920 x 1080 screen of the bench's own (an Xvfb),
//    where the game stands between bars left and right.
// 3. The idle menu of those runs: the share of one core the process uses
//    over five seconds once its fade-in is over, and how often its main
//    thread wakes (target: under 2 %, a few times a second).
// 4. The other idle screens (the help text, the high scores, the pause
//    panel over a game), shown in a fresh process of this program
//    (--child): their CPU share, frames shown and frame clock wake-ups
//    over five seconds (targets as for the menu, and no frames).
//
// Each process has its own empty preferences. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/bench_startup
// An optional first argument sets the runs per case; a second names
// another build of the program to start instead of this build's (one
// that reports its first menu frame the same way), to set two builds
// side by side; part 4 is then left out, its screens being this build's.

#include "bench/BenchClock.h"

#include "app/App.h"
#include "app/wndMain.h"

#include "game/content/GameHost.h"
#include "game/content/Veltane.h"
#include "game/play/GameScreen.h"
#include "game/play/GameSurface.h"
#include "game/play/Screens.h"
#include "game/screens/VeltaneScreen.h"
#include "sprites/private_sprite_timer.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "core/CorePreferences.h"
#include "core/FolderItemExtension.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

int64_t MonotonicNs() { return static_cast<int64_t>(veltanebench::WallSeconds() * 1e9); }

void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// ----------------------------------------------------------------- the real program

// A process's CPU seconds (all threads) from /proc.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields 3.. after the name: utime is the 14th of the line, stime the 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A line's number from /proc/<pid>/status or a task's status.
long StatusValue(const std::string& path, const char* key) {
  std::ifstream in(path);
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, length, key) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  return -1;
}

struct ProgramRun {
  double startupMs = 0;
  double idleShare = 0;
  double wakeUpsPerSecond = 0;
  long hwmKb = 0;
};

// Why a run showed no menu: how the program ended, if it has, the end of
// its output and any crash report it wrote.
void ReportFailedRun(const std::string& dir, pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    if (WIFSIGNALED(status)) std::fprintf(stderr, "the program was ended by signal %d\n", WTERMSIG(status));
    if (WIFEXITED(status)) std::fprintf(stderr, "the program exited with status %d\n", WEXITSTATUS(status));
  } else {
    std::fprintf(stderr, "the program was still running\n");
  }
  std::ifstream output(dir + "/output.txt");
  std::deque<std::string> last;
  for (std::string line; std::getline(output, line);) {
    last.push_back(line);
    if (last.size() > 20) last.pop_front();
  }
  for (const std::string& line : last) std::fprintf(stderr, "  | %s\n", line.c_str());
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
    if (entry.path().extension() == ".crash") {
      std::fprintf(stderr, "crash report %s:\n", entry.path().filename().c_str());
      std::ifstream report(entry.path());
      for (std::string line; std::getline(report, line);) std::fprintf(stderr, "  | %s\n", line.c_str());
    }
}

// One fresh process of the real program: exec to the menu's first frame,
// then five seconds of its idle menu. Nothing on failure. A cache folder
// given is kept by the caller across runs (a second start, which finds the
// GL driver's compiled shaders there); otherwise the run has a fresh one.
std::optional<ProgramRun> RunProgram(const std::string& program, const std::string& busAddress,
                                     const std::string& cacheFolder = {}, const std::string& display = {}) {
  char dir[] = "/tmp/veltane-bench-XXXXXX";
  if (!mkdtemp(dir)) return std::nullopt;
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const int64_t started = MonotonicNs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int mark = fds[1] >= 3 ? fds[1] : dup(fds[1]);
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(dir) + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (std::string(dir) + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", cacheFolder.empty() ? (std::string(dir) + "/cache").c_str() : cacheFolder.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VELTANE_STARTUP_MARK_FD", std::to_string(mark).c_str(), 1);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (busAddress.empty()) {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
      setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    }
    // Kept for the report of a run that never showed its menu.
    const int output = open((std::string(dir) + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (output >= 0) dup2(output, 1), dup2(output, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::optional<ProgramRun> result;
  pollfd waiting{fds[0], POLLIN, 0};
  char line[16] = {};
  if (poll(&waiting, 1, 60000) == 1 && read(fds[0], line, sizeof line - 1) > 0 && std::strncmp(line, "menu", 4) == 0) {
    ProgramRun run;
    run.startupMs = double(MonotonicNs() - started) / 1e6;
    // The menu fades in from the loading screen's backdrop over a second.
    SleepMs(2000);
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status";
    const double cpu0 = ProcessCpuSeconds(pid);
    const long wakes0 = StatusValue(task, "voluntary_ctxt_switches:");
    const int64_t t0 = MonotonicNs();
    SleepMs(5000);
    const double seconds = double(MonotonicNs() - t0) / 1e9;
    run.idleShare = (ProcessCpuSeconds(pid) - cpu0) / seconds;
    run.wakeUpsPerSecond = double(StatusValue(task, "voluntary_ctxt_switches:") - wakes0) / seconds;
    run.hwmKb = StatusValue("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
    result = run;
  }
  close(fds[0]);
  int status = 0;
  if (!result) ReportFailedRun(dir, pid);
  // The orderly quit; a program that does not go is ended.
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) SleepMs(100);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::filesystem::remove_all(dir);
  return result;
}

// Starts a server that tells on its first line of output where it takes
// connections; that line, empty when none came within the time.
std::string StartServer(pid_t& pid, const std::vector<const char*>& args, int timeoutMs) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    std::vector<char*> argv;
    for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  // Read through the line's end before the pipe is closed: Xvfb writes its
  // number and the newline apart, and ends itself when the second write
  // finds no reader (the program then found no server at that display).
  std::string line;
  const int64_t until = MonotonicNs() + int64_t{timeoutMs} * 1000000;
  pollfd waiting{fds[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && line.size() < 512) {
    const int64_t left = (until - MonotonicNs()) / 1000000;
    if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) != 1) break;
    char text[512];
    const ssize_t n = read(fds[0], text, sizeof text);
    if (n <= 0) break;
    line.append(text, std::size_t(n));
  }
  close(fds[0]);
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A session bus of our own for the runs that have one; its address, or
// empty when no bus daemon could be started.
struct SessionBus {
  pid_t pid = -1;
  std::string address;
  std::string dir;

  bool Start() {
    char pattern[] = "/tmp/veltane-bus-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    dir = pattern;
    const std::string listen = "--address=unix:path=" + dir + "/bus";
    address = StartServer(pid, {"dbus-daemon", "--session", "--nofork", "--print-address=1", listen.c_str()}, 10000);
    return !address.empty();
  }

  ~SessionBus() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// ----------------------------------------------------------------- the other idle screens

// Lets the loop run for the span, waking only for what it has to do itself.
void RunFor(int ms) {
  const int64_t end = MonotonicNs() + int64_t(ms) * 1000000;
  for (int64_t now = MonotonicNs(); now < end; now = MonotonicNs())
    fw::Application::DoEvents(static_cast<int>((end - now) / 1000000) + 1);
}

int Child(int argc, char** argv) {
  fw::Application application(argc, argv);
  App::_EarlyStartup(application);
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_BENCH_RESOURCES)));
  // The program's start-up checks the resources beside it.
  FolderItemExtension::SetApplicationFolder(fw::New<fw::FolderItem>(std::string(VELTANE_BENCH_RESOURCES))->Parent());
  App::LoadPreferencesAndMakeRandom();
  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  CorePreferences::SetPrefsValue("SoundsEnabled", false, false);
  App::Current()->Event_Open();
  bool menu = false;
  Veltane::GameHost::Finalize = [&menu] { menu = true; };
  auto window = App::Current()->GetMainWindow();
  auto surface = window->cvsGame();
  if (!fw::Application::RunUntil([&] { return menu; }, 60000)) return 2;
  // Each screen fades in from the last one's backdrop over one second of
  // frame time: that animates, and is no idle time.
  auto idle = [&](const char* name) {
    RunFor(2000);
    const uint64_t frames0 = surface->FramesShown();
    const uint64_t firings0 = RBGLSprites::private_sprite_timerTestPeer::private_firings();
    const double cpu0 = veltanebench::CpuSeconds();
    const int64_t t0 = MonotonicNs();
    RunFor(5000);
    const double seconds = double(MonotonicNs() - t0) / 1e9;
    std::printf("idle %s %.4f %llu %.2f\n", name, (veltanebench::CpuSeconds() - cpu0) / seconds,
                static_cast<unsigned long long>(surface->FramesShown() - frames0),
                double(RBGLSprites::private_sprite_timerTestPeer::private_firings() - firings0) / seconds);
  };
  for (const char* name : {"help", "scores"}) {
    surface->SetPage(Veltane::Screens::LoadScreen(name));
    idle(name);
  }
  // A game, paused: the pause panel over the play screen.
  auto game = Veltane::Screens::LoadScreen("game").Cast<Veltane::GameScreen>();
  surface->SetPage(game);
  RunFor(500);
  game->SetPaused(true);
  idle("pause");
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

// An X server of the bench's own with one 1920 x 1080 screen; its display
// name, or empty when no Xvfb could be started.
struct WideScreen {
  pid_t pid = -1;
  std::string display;

  bool Start() {
    const std::string number = StartServer(
        pid, {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, 30000);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    display = ":" + number;
    return true;
  }

  ~WideScreen() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

namespace {

// What the runs of the real program found over its cases.
struct Findings {
  std::vector<double> idleShares, idleWakes;
  long hwmMax = 0;
};

// 1-3: the real program, without and with a session bus; false when a run
// failed.
bool FirstStarts(const std::string& program, const SessionBus& bus, bool haveBus, int runs, Findings& found) {
  // The two cases take turns run by run: a machine whose load drifts
  // during the bench weighs on both alike, not on whichever ran first.
  std::vector<double> startup[2];
  for (int i = 0; i < runs; ++i) {
    for (const bool withBus : {false, true}) {
      if (withBus && !haveBus) continue;
      const char* label = withBus ? "a session bus" : "no session bus";
      const std::optional<ProgramRun> run = RunProgram(program, withBus ? bus.address : std::string());
      if (!run) {
        std::fprintf(stderr, "run %d with %s: the menu's first frame was not reported\n", i + 1, label);
        return false;
      }
      std::printf("%s, run %d: first menu frame %.0f ms after exec; idle menu %.2f%% of a core, %.1f wake-ups/s; "
                  "VmHWM %.1f MB\n",
                  label, i + 1, run->startupMs, run->idleShare * 100.0, run->wakeUpsPerSecond,
                  double(run->hwmKb) / 1024.0);
      std::fflush(stdout);
      startup[withBus ? 1 : 0].push_back(run->startupMs);
      found.idleShares.push_back(run->idleShare);
      found.idleWakes.push_back(run->wakeUpsPerSecond);
      found.hwmMax = std::max(found.hwmMax, run->hwmKb);
    }
  }
  for (const bool withBus : {false, true}) {
    if (withBus && !haveBus) continue;
    std::printf("median exec to the menu's first frame, %s: %.0f ms (target < 1000 ms)\n",
                withBus ? "a session bus" : "no session bus", Median(startup[withBus ? 1 : 0]));
  }
  return true;
}

// A second start, as a user's every start after the first: the GL
// driver's shader cache (under the cache folder) is kept from a first run
// that is not counted. False when a run failed.
bool SecondStarts(const std::string& program, const SessionBus& bus, int runs) {
  char cache[] = "/tmp/veltane-bench-cache-XXXXXX";
  if (!mkdtemp(cache)) return false;
  std::vector<double> startup;
  for (int i = 0; i <= runs; ++i) {
    const std::optional<ProgramRun> run = RunProgram(program, bus.address, cache);
    if (!run) {
      std::fprintf(stderr, "second start %d: the menu's first frame was not reported\n", i);
      std::filesystem::remove_all(cache);
      return false;
    }
    if (i == 0) continue;
    std::printf("a second start, run %d: first menu frame %.0f ms after exec\n", i, run->startupMs);
    std::fflush(stdout);
    startup.push_back(run->startupMs);
  }
  std::filesystem::remove_all(cache);
  std::printf("median exec to the menu's first frame, a second start (a session bus, the shader cache kept): "
              "%.0f ms (target < 1000 ms)\n",
              Median(startup));
  return true;
}

void PrintIdleAndPeak(const Findings& found) {
  std::printf("median idle menu: %.2f%% of a core, %.1f wake-ups/s of the main thread (target < 2%%)\n",
              Median(found.idleShares) * 100.0, Median(found.idleWakes));
  std::printf("peak memory: %.1f MB (target < 150 MB)\n", double(found.hwmMax) / 1024.0);
  std::fflush(stdout);
}

// 2, on a wide screen (left out when it could not be started); false when
// a run failed.
bool WideScreenRuns(const std::string& program, WideScreen& wide, int runs) {
  if (!wide.Start()) {
    std::printf("no Xvfb could be started: the 1920 x 1080 case is left out\n");
    return true;
  }
  std::vector<double> hwm;
  for (int i = 0; i < runs; ++i) {
    const std::optional<ProgramRun> run = RunProgram(program, std::string(), {}, wide.display);
    if (!run) {
      std::fprintf(stderr, "run %d at 1920 x 1080: the menu's first frame was not reported\n", i + 1);
      return false;
    }
    std::printf("1920 x 1080, run %d: VmHWM %.1f MB\n", i + 1, double(run->hwmKb) / 1024.0);
    std::fflush(stdout);
    hwm.push_back(double(run->hwmKb) / 1024.0);
  }
  std::printf("median peak memory at 1920 x 1080: %.1f MB (target < 150 MB)\n", Median(hwm));
  std::fflush(stdout);
  return true;
}

// Each idle screen's share of a core, frames shown and wake-ups, run by run.
using ScreenFigures = std::map<std::string, std::vector<std::vector<double>>>;

// One run of the idle screens in a fresh process of this program, with a
// home of its own; false when it failed.
bool ScreensRun(const char* self, int i, ScreenFigures& screens) {
  char dir[] = "/tmp/veltane-bench-XXXXXX";
  if (!mkdtemp(dir)) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl("/proc/self/exe", self, "--child", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove_all(dir);
  for (const char* line = std::strstr(out.c_str(), "idle "); line; line = std::strstr(line + 1, "idle ")) {
    char name[32] = {};
    double share = 0, wakes = 0;
    unsigned long long frames = 0;
    if (std::sscanf(line, "idle %31s %lf %llu %lf", name, &share, &frames, &wakes) != 4) continue;
    std::printf("screens, run %d: idle %s %.2f%% of a core, %llu frames shown in 5 s, %.1f frame clock "
                "wake-ups/s\n",
                i + 1, name, share * 100.0, frames, wakes);
    auto& screen = screens[name];
    screen.resize(3);
    screen[0].push_back(share);
    screen[1].push_back(double(frames));
    screen[2].push_back(wakes);
  }
  if (out.find("idle pause") == std::string::npos) {
    std::fprintf(stderr, "screens run %d failed (status %d): %s\n", i + 1, status, out.c_str());
    return false;
  }
  return true;
}

// 4: the other idle screens; false when a run failed.
bool OtherScreens(const char* self, int runs) {
  ScreenFigures screens;
  for (int i = 0; i < runs; ++i)
    if (!ScreensRun(self, i, screens)) return false;
  for (auto& [name, screen] : screens) {
    std::printf("median idle %s screen: %.2f%% of a core, %.0f frames shown in 5 s, %.1f frame clock wake-ups/s "
                "(target < 2%%, none)\n",
                name.c_str(), Median(screen[0]) * 100.0, Median(screen[1]), Median(screen[2]));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv);
  const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string program = argc >= 3 ? argv[2] : VELTANE_BENCH_PROGRAM;

  // 1-3: the real program.
  SessionBus bus;
  const bool haveBus = bus.Start();
  if (!haveBus) std::printf("no dbus-daemon could be started: the session-bus case is left out\n");
  Findings found;
  if (!FirstStarts(program, bus, haveBus, runs, found)) return 1;
  if (haveBus && !SecondStarts(program, bus, runs)) return 1;
  PrintIdleAndPeak(found);

  WideScreen wide;
  if (!WideScreenRuns(program, wide, runs)) return 1;

  // 4: the other idle screens, in a fresh process of this program.
  if (argc >= 3) return 0;
  return OtherScreens(argv[0], runs) ? 0 : 1;
}
