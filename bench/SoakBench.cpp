// A long game on the real program, for memory that grows: the built program
// on an X server of the bench's own (Xvfb, 1280 x 1024), its own empty
// preferences with the cheats on and sound off, driven from outside as a
// player would (xdotool): Play on the menu, invincible ("i"), a swat every
// second or so around the playfield and on the round-up's Continue, and the
// next level ("r") at even steps so that the game's time covers every level
// and ends in the credits. Then back to the menu, and a second game played
// the same way.
//
// Every sample (30 s apart, and at the menu before, between and after the
// games) prints the resident size split as /proc/PID/status splits it: the
// program's own anonymous memory (RssAnon), the pages of files it maps,
// mostly shared libraries' code and the GL driver's compiler (RssFile), and
// shared memory (RssShmem); the peak so far (VmHWM); and the counts of live
// sprites, framework pictures, GL pictures and their GL textures, which the
// program writes on the bench's pipe on SIGUSR1 (the start-up mark's pipe).
//
// Run under any X server (it starts its own):
//   ./build/bench/bench_soak [minutes a game (10)] [games (2)] [seconds between samples (30)]

#include "bench/BenchClock.h"
#include "tests/app/ProgramDriver.h"
#include "tests/app/ScreenLayout.h"

#include "app/wndMain.h"

#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace programdriver;

namespace {

int64_t NowMs() { return static_cast<int64_t>(veltanebench::WallSeconds() * 1e3); }

long StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::size_t length = std::strlen(key);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, length, key) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  return -1;
}

struct Sample {
  long rss = 0, anon = 0, file = 0, shmem = 0, hwm = 0;
  long sprites = -1, pictures = -1, glpictures = -1, textures = -1;
};

// The program started with the bench's pipe; its live counts are asked for
// with SIGUSR1 and read from the pipe.
struct SoakProgram {
  pid_t pid = -1;
  int mark = -1;
  std::string home;

  bool Start(const std::string& executable) {
    char dir[] = "/tmp/veltane-soak-XXXXXX";
    if (!mkdtemp(dir)) return false;
    home = dir;
    // Its own preferences: the cheats on, no music nor sounds.
    std::filesystem::create_directories(home + "/config/veltane");
    std::ofstream prefs(home + "/config/veltane/veltane.plist");
    prefs << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "<key>EnableCheats</key><true/>\n<key>MusicEnabled</key><false/>\n"
             "<key>SoundsEnabled</key><false/>\n</dict>\n</plist>\n";
    prefs.close();
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string display = Environment().value("DISPLAY").toStdString();
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int fd = fds[1] >= 3 ? fds[1] : dup(fds[1]);
      setenv("HOME", dir, 1);
      setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
      setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
      setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("XAUTHORITY");
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      setenv("VELTANE_STARTUP_MARK_FD", std::to_string(fd).c_str(), 1);
      const int output = open((home + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (output >= 0) dup2(output, 1), dup2(output, 2);
      execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    mark = fds[0];
    return pid > 0;
  }

  // The next line on the pipe, within the time; empty when none came.
  std::string ReadLine(int timeoutMs) {
    std::string line;
    const int64_t until = NowMs() + timeoutMs;
    char c = 0;
    while (true) {
      pollfd waiting{mark, POLLIN, 0};
      const int64_t left = until - NowMs();
      if (left <= 0 || poll(&waiting, 1, int(left)) != 1 || read(mark, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line += c;
    }
  }

  [[nodiscard]] bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

  Sample Read() {
    Sample s;
    s.rss = StatusKb(pid, "VmRSS:");
    s.anon = StatusKb(pid, "RssAnon:");
    s.file = StatusKb(pid, "RssFile:");
    s.shmem = StatusKb(pid, "RssShmem:");
    s.hwm = StatusKb(pid, "VmHWM:");
    kill(pid, SIGUSR1);
    const std::string line = ReadLine(5000);
    if (std::sscanf(line.c_str(), "live sprites %ld pictures %ld glpictures %ld textures %ld", &s.sprites,
                    &s.pictures, &s.glpictures, &s.textures) != 4)
      std::fprintf(stderr, "no live counts came (\"%s\")\n", line.c_str());
    return s;
  }

  ~SoakProgram() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) QThread::msleep(100);
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
    if (mark >= 0) close(mark);
    if (!home.empty()) std::filesystem::remove_all(home);
  }
};

double Mb(long kb) { return double(kb) / 1024.0; }

void Print(const char* what, const Sample& s) {
  std::printf("%-26s rss %6.1f MB (anon %6.1f, file %6.1f, shmem %4.1f)  peak %6.1f MB  sprites %5ld pictures %5ld "
              "glpictures %5ld textures %5ld\n",
              what, Mb(s.rss), Mb(s.anon), Mb(s.file), Mb(s.shmem), Mb(s.hwm), s.sprites, s.pictures, s.glpictures,
              s.textures);
  std::fflush(stdout);
}

void Key(const char* key) {
  RunTool("xdotool", {"keydown", key});
  QThread::msleep(250);
  RunTool("xdotool", {"keyup", key});
}

// A quick swat at a playfield point.
void Swat(const wndMain::Placement& place, int x, int y) {
  const QPoint p = OnScreen(place, x, y);
  RunTool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
  QThread::msleep(100);
  RunTool("xdotool", {"mousedown", "1"});
  QThread::msleep(200);
  RunTool("xdotool", {"mouseup", "1"});
}

// The new-high-score window of a game's end, answered with a name.
void AnswerHighScore() {
  const QString window = WindowNamed("New High Score!");
  if (window.isEmpty()) return;
  RunTool("xdotool", {"type", "Soak"});
  RunTool("xdotool", {"key", "Return"});
  QThread::msleep(1000);
  if (!WindowNamed("New High Score!").isEmpty()) RunTool("xdotool", {"key", "Escape"});
}

// Back to the menu from wherever the game is (play, pause, the credits);
// false when the menu never came.
bool BackToMenu(const wndMain::Placement& place, const QImage& menu, const ScriptButton& mainMenu,
                const ScriptButton& scoresMenu) {
  const int64_t until = NowMs() + 240000;
  while (NowMs() < until) {
    AnswerHighScore();
    const QImage shot = Screenshot();
    if (IsMenu(shot, place)) return true;
    if (Shows(shot, place, "scores")) {
      // The high scores follow the credits.
      Click(place, scoresMenu);
    } else if (IsPause(shot, menu, place)) {
      Click(place, mainMenu);
    } else if (IsPlay(shot, menu, place)) {
      Key("Escape");
    }
    QThread::msleep(1500);
  }
  return false;
}

struct Options {
  double minutes;
  int games;
  int sampleSeconds;
};

Options OptionsFrom(int argc, char** argv) {
  return {argc >= 2 ? std::max(0.5, std::atof(argv[1])) : 10.0, argc >= 3 ? std::max(1, std::atoi(argv[2])) : 2,
          argc >= 4 ? std::max(5, std::atoi(argv[3])) : 30};
}

bool HaveTools() {
  if (!Have("xdotool") || !Have("xwd") || !Have("Xvfb")) {
    std::fprintf(stderr, "xdotool, xwd and Xvfb are needed (tools/setup-deps.sh installs them)\n");
    return false;
  }
  return true;
}

// The screens script's buttons the bench clicks.
struct Buttons {
  std::optional<ScriptButton> play = ScriptButtonOf("menu", "game");
  std::optional<ScriptButton> mainMenu = ScriptButtonOf("pause", "menu");
  std::optional<ScriptButton> next = ScriptButtonOf("roundup", "continue");
  std::optional<ScriptButton> scoresMenu = ScriptButtonOf("scores", "menu");

  [[nodiscard]] bool Complete() const { return play && mainMenu && next && scoresMenu; }
};

// The levels script's levels (at least one).
int CountLevels() {
  int levels = 0;
  {
    std::ifstream in(std::string(VELTANE_TEST_RESOURCES) + "/scripts/levels.xml");
    for (std::string line; std::getline(in, line);)
      for (std::size_t at = line.find("<level>"); at != std::string::npos; at = line.find("<level>", at + 1)) ++levels;
  }
  return std::max(levels, 1);
}

// The program started and at its menu; false when no menu came.
bool StartAtMenu(SoakProgram& program) {
  if (!program.Start(VELTANE_BENCH_PROGRAM) || program.ReadLine(120000) != "menu") {
    std::fprintf(stderr, "the program showed no menu (its output: %s/output.txt)\n", program.home.c_str());
    program.home.clear();
    return false;
  }
  return true;
}

// What every game of the run plays on.
struct Session {
  SoakProgram& program;
  const wndMain::Placement& place;
  const Buttons& buttons;
  QImage menu;
  int levels;
  int64_t gameMs, levelMs;
  int sampleSeconds;
};

// One look at the screen and the answer it asks for; true when the game is
// over and the menu back.
bool ActOn(const Session& s, int game, int level, int& swats) {
  // Around the playfield, or the round-up's Continue; never a click on
  // another screen (the menu's Quit stands under the Continue button).
  // A level that ended by itself puts the game a level ahead of the
  // skips; the last skip then ends it early, and the new-high-score
  // window holds the game (over what still looks like play) until it
  // is answered.
  AnswerHighScore();
  const QImage shot = Screenshot();
  if (IsMenu(shot, s.place)) {
    // The credits over, or the game lost (an invincibility key that
    // came while the screen faded in and was lost).
    if (level <= s.levels) std::printf("game %d ended early, at level %d\n", game, level);
    return true;
  } else if (Shows(shot, s.place, "roundup")) {
    Swat(s.place, s.buttons.next->x, s.buttons.next->y);
  } else if (IsPlay(shot, s.menu, s.place)) {
    ++swats;
    Swat(s.place, 60 + (swats * 137) % 680, 80 + (swats * 89) % 460);
  } else {
    AnswerHighScore();
    if (Shows(shot, s.place, "scores")) Click(s.place, *s.buttons.scoresMenu);
  }
  return false;
}

void TakeSample(const Session& s, int game, int64_t started, int level, Sample& peak) {
  const Sample sample = s.program.Read();
  char what[64];
  std::snprintf(what, sizeof what, "game %d, %4.0f s, level %d", game, double(NowMs() - started) / 1000.0,
                std::min(level, s.levels));
  Print(what, sample);
  peak.rss = std::max(peak.rss, sample.rss);
  peak.anon = std::max(peak.anon, sample.anon);
  peak.file = std::max(peak.file, sample.file);
  peak.hwm = std::max(peak.hwm, sample.hwm);
}

// A game from the menu's Play through every level, sampled as it goes;
// false when it could not be played. ended tells whether the menu is back.
bool PlayLevels(const Session& s, int game, Sample& peak, bool& ended) {
  QImage shot;
  if (!ClickUntil(s.place, *s.buttons.play, [&](const QImage& i) { return IsPlay(i, s.menu, s.place); }, shot)) {
    std::fprintf(stderr, "game %d: no play screen\n", game);
    return false;
  }
  // Past the fade-in, so that the key is not lost.
  QThread::msleep(2500);
  Key("i");
  const int64_t started = NowMs();
  int level = 1;
  int64_t nextSample = started + s.sampleSeconds * 1000;
  int swats = 0;
  while (NowMs() - started < s.gameMs || level <= s.levels) {
    if (!s.program.Running()) {
      std::fprintf(stderr, "game %d: the program ended (its output: %s/output.txt)\n", game, s.program.home.c_str());
      s.program.home.clear();
      return false;
    }
    const int64_t now = NowMs();
    if (now - started >= int64_t(level) * s.levelMs) {
      // The next level, or after the last one the credits.
      Key("r");
      ++level;
    }
    if (ActOn(s, game, level, swats)) {
      ended = true;
      break;
    }
    if (NowMs() >= nextSample) {
      nextSample += s.sampleSeconds * 1000;
      TakeSample(s, game, started, level, peak);
    }
    QThread::msleep(400);
  }
  return true;
}

// A game played and back at the menu, with its peak and what it left at
// the menu; false when it could not be played or the menu never came back.
bool PlayGame(const Session& s, int game, std::vector<Sample>& atMenu, std::vector<Sample>& peaks) {
  Sample peak;
  bool ended = false;
  if (!PlayLevels(s, game, peak, ended)) return false;
  if (!ended && !BackToMenu(s.place, s.menu, *s.buttons.mainMenu, *s.buttons.scoresMenu)) {
    std::fprintf(stderr, "game %d: the menu did not come back\n", game);
    return false;
  }
  // The menu's fade, and whatever the game's end lets go.
  QThread::msleep(5000);
  const Sample after = s.program.Read();
  peak.hwm = std::max(peak.hwm, after.hwm);
  char what[64];
  std::snprintf(what, sizeof what, "menu, after game %d", game);
  Print(what, after);
  atMenu.push_back(after);
  peaks.push_back(peak);
  return true;
}

void PrintSummary(const Sample& first, const std::vector<Sample>& atMenu, const std::vector<Sample>& peaks) {
  std::printf("\nsummary\n");
  for (std::size_t i = 0; i < peaks.size(); ++i)
    std::printf("game %zu: largest sample rss %.1f MB (anon %.1f, file %.1f); peak (VmHWM) at its end %.1f MB\n",
                i + 1, Mb(peaks[i].rss), Mb(peaks[i].anon), Mb(peaks[i].file), Mb(peaks[i].hwm));
  for (std::size_t i = 1; i < peaks.size(); ++i)
    std::printf("game %zu raised the peak by %.1f MB and anonymous memory at the menu by %.1f MB over game %zu\n",
                i + 1, Mb(peaks[i].hwm - peaks[i - 1].hwm), Mb(atMenu[i + 1].anon - atMenu[i].anon), i);
  for (std::size_t i = 1; i < atMenu.size(); ++i)
    std::printf("at the menu after game %zu against the start: sprites %+ld pictures %+ld glpictures %+ld textures "
                "%+ld, anon %+.1f MB\n",
                i, atMenu[i].sprites - first.sprites, atMenu[i].pictures - first.pictures,
                atMenu[i].glpictures - first.glpictures, atMenu[i].textures - first.textures,
                Mb(atMenu[i].anon - first.anon));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const Options options = OptionsFrom(argc, argv);
  if (!HaveTools()) return 1;
  OwnDisplay display;
  if (!display.Start()) {
    std::fprintf(stderr, "no X server of the bench's own\n");
    return 1;
  }
  const QImage screen = Screenshot();
  if (screen.isNull()) return 1;
  const wndMain::Placement place = wndMain::PlaceFor(screen.width(), screen.height());
  const Buttons buttons;
  if (!buttons.Complete()) {
    std::fprintf(stderr, "the screens script has no Play, Main Menu or Continue\n");
    return 1;
  }
  // The levels script's levels, each played for an even share of a game.
  const int levels = CountLevels();
  const int64_t gameMs = int64_t(options.minutes * 60000);
  const int64_t levelMs = gameMs / levels;
  std::printf("%d game(s) of %.1f min, %d levels of %.0f s each, a sample every %d s\n", options.games,
              options.minutes, levels, double(levelMs) / 1000.0, options.sampleSeconds);

  SoakProgram program;
  if (!StartAtMenu(program)) return 1;
  // The menu fades in over a second.
  QThread::msleep(3000);
  const Session session{program, place, buttons, Screenshot(), levels, gameMs, levelMs, options.sampleSeconds};
  const Sample first = program.Read();
  Print("menu, at start", first);
  std::vector<Sample> atMenu{first};
  std::vector<Sample> peaks;
  for (int game = 1; game <= options.games; ++game)
    if (!PlayGame(session, game, atMenu, peaks)) return 1;
  PrintSummary(first, atMenu, peaks);
  return 0;
}
