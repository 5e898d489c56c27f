// The program's start-up, measured on the real application and content:
//
// 1. Time from process start to the first drawn frame of the menu screen,
//    every content file preloaded by the loading screen on the way; the
//    median of five runs (target: under 1 s).
// 2. The peak memory of such a run at that moment (VmHWM; target: under
//    150 MB).
// 3. The idle screens (the menu, the help text, the high scores): the
//    share of one core the process uses while each idles (its fade-in
//    over), over five seconds, and the frames it shows meanwhile (target:
//    under 5 % and none: nothing on them moves).
//
// Each run is a fresh process (this program started again with --child),
// with its own empty preferences. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/bench_startup

#include "tests/sprites/SpritesTestPeers.h"
#include "app/App.h"
#include "app/wndMain.h"

#include "game/content/GameHost.h"
#include "game/content/Veltane.h"
#include "game/play/GameSurface.h"
#include "game/play/Screens.h"
#include "game/screens/VeltaneScreen.h"

#include "core/CorePreferences.h"
#include "core/FolderItemExtension.h"

#include "framework/Application.h"
#include "framework/FolderItem.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long VmHWMKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int Child(int argc, char** argv, int64_t startedNs) {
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
  // The menu's first frame: its page's clock has stepped once.
  auto page = surface->Page();
  const double shown = RBGLSprites::RBGLSpriteViewTestPeer::private_last_update(*page);
  fw::Application::RunUntil([&] { return RBGLSprites::RBGLSpriteViewTestPeer::private_last_update(*page) != shown; }, 5000);
  const double startupMs = double(MonotonicNs() - startedNs) / 1e6;
  const long hwm = VmHWMKb();
  std::printf("startup_ms %.1f hwm_kb %ld\n", startupMs, hwm);
  // Each screen fades in from the last one's backdrop over one second of
  // frame time: that animates, and is no idle time.
  auto idle = [&](const char* name) {
    fw::Application::RunUntil([] { return false; }, 1500);
    const uint64_t frames0 = surface->FramesShown();
    const double cpu0 = CpuSeconds();
    const int64_t t0 = MonotonicNs();
    fw::Application::RunUntil([] { return false; }, 5000);
    const double share = (CpuSeconds() - cpu0) / (double(MonotonicNs() - t0) / 1e9);
    std::printf("idle %s %.4f %llu\n", name, share,
                static_cast<unsigned long long>(surface->FramesShown() - frames0));
  };
  idle("menu");
  for (const char* name : {"help", "scores"}) {
    surface->SetPage(Veltane::Screens::LoadScreen(name));
    idle(name);
  }
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv, std::strtoll(argv[2], nullptr, 10));
  const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> startup;
  // Per idle screen: its CPU shares and frames shown, one a run.
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> idleScreens;
  long hwmMax = 0;
  for (int i = 0; i < runs; ++i) {
    char dir[] = "/tmp/veltane-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const int64_t started = MonotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      setenv("HOME", dir, 1);
      setenv("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const std::string start = std::to_string(started);
      execl("/proc/self/exe", argv[0], "--child", start.c_str(), static_cast<char*>(nullptr));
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
    double ms = 0;
    long hwm = 0;
    const char* at = std::strstr(out.c_str(), "startup_ms");
    if (!at || std::sscanf(at, "startup_ms %lf hwm_kb %ld", &ms, &hwm) != 2) {
      std::fprintf(stderr, "run %d failed (status %d): %s\n", i + 1, status, out.c_str());
      return 1;
    }
    std::printf("run %d: first menu frame after %.0f ms, VmHWM %.1f MB\n", i + 1, ms, double(hwm) / 1024.0);
    for (const char* line = std::strstr(out.c_str(), "idle "); line; line = std::strstr(line + 1, "idle ")) {
      char name[32] = {};
      double share = 0;
      unsigned long long frames = 0;
      if (std::sscanf(line, "idle %31s %lf %llu", name, &share, &frames) != 3) continue;
      std::printf("  idle %s: %.1f%% of a core, %llu frames shown in 5 s\n", name, share * 100.0, frames);
      auto& screen = idleScreens[name];
      screen.first.push_back(share);
      screen.second.push_back(double(frames));
    }
    startup.push_back(ms);
    hwmMax = std::max(hwmMax, hwm);
  }
  std::sort(startup.begin(), startup.end());
  std::printf("median start-up to the menu's first frame: %.0f ms (target < 1000 ms)\n", startup[startup.size() / 2]);
  std::printf("peak memory: %.1f MB (target < 150 MB)\n", double(hwmMax) / 1024.0);
  for (auto& [name, screen] : idleScreens) {
    std::sort(screen.first.begin(), screen.first.end());
    std::sort(screen.second.begin(), screen.second.end());
    std::printf("idle %s screen: median %.1f%% of a core, median %.0f frames shown in 5 s (target < 5%%, none)\n",
                name.c_str(), screen.first[screen.first.size() / 2] * 100.0, screen.second[screen.second.size() / 2]);
  }
  return 0;
}
