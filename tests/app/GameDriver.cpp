#include "GameDriver.h"
#include "tests/app/AppTestPeers.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "app/App.h"
#include "app/wndMain.h"

#include "core/CorePreferences.h"
#include "core/FolderItemExtension.h"
#include "game/content/GameHost.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/play/GameScreen.h"
#include "game/play/GameSurface.h"
#include "game/screens/Score.h"
#include "game/screens/VeltaneScreen.h"

#include "framework/system/Application.h"
#include "framework/controls/ControlMouse.h"
#include "framework/files/FolderItem.h"
#include "framework/system/Keyboard.h"
#include "framework/controls/MessageBox.h"
#include "framework/controls/MessageDialog.h"
#include "framework/controls/Screen.h"
#include "framework/controls/PushButton.h"
#include "framework/base/Random.h"
#include "framework/base/System.h"
#include "framework/controls/TextArea.h"
#include "framework/controls/Window.h"

#include <QDeadlineTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using FrameClockPeer = RBGLSprites::private_sprite_timerTestPeer;

constexpr double kFrame = 1.0e6 / 60.0;
// However slow the machine, a step of the game never takes this long.
constexpr int kRealTimeLimitMs = 20 * 60 * 1000;

fw::Ref<wndMain> MainWindow() {
  auto app = App::Current();
  return app ? app->GetMainWindow() : nullptr;
}

}  // namespace

GameDriver::GameDriver() {
  Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES)));
  // Another seed plays another game (VELTANE_TEST_SEED, to try the bot on
  // several); the test's own is fixed.
  const char* seed = std::getenv("VELTANE_TEST_SEED");
  auto random = std::make_shared<fw::Random>(seed ? std::atoi(seed) : 20201);
  Veltane::SetRandomSource([random] { return random->Number(); });
  fw::System::SetClock([this] { return now_; });
  FrameClockPeer::private_set_stepped_by_hand(true);
  // The playfield at its own size: the letterboxed window is the real
  // program's test; here every frame costs less.
  fw::Screens::SetTestScreens({{0, 0, 800, 600, 0, 0, 800, 600}});
  // Questions of the game (a script changed on disk under a running game)
  // are answered no.
  fw::SetMessageDialogResponder([](fw::MessageDialog& dialog) {
    return dialog.CancelButton && dialog.CancelButton->Visible ? dialog.CancelButton : dialog.ActionButton;
  });
  fw::SetMessageBoxSink([](std::string_view) {});
  // Test programs beside this one on the same display take the keyboard
  // focus whenever they show a window, which would deactivate the game
  // window (and make its buttons ignore the mouse) at random moments. The
  // framework decides the activation here, as the program's own windows ask.
  fw::Window::SetActivationByFramework(true);
  AppTestPeer::private_Reset();
  App::_EarlyStartup(*fw::Application::Current());
  App::LoadPreferencesAndMakeRandom();
  // No sound device in the tests, and none is needed.
  CorePreferences::SetPrefsValue("MusicEnabled", false, false);
  CorePreferences::SetPrefsValue("SoundsEnabled", false, false);
  // The bot swats with the hand it starts with and never runs dry.
  CorePreferences::SetPrefsValue("AutoSwitchWeapon", false, false);
}

GameDriver::~GameDriver() {
  FolderItemExtension::SetApplicationFolder(nullptr);
  answerTimer_.reset();
  fw::Mouse::SimulateButton(false);
  fw::Keyboard::ResetState();
  fw::ControlMouse::ClearSimulation();
  if (auto app = App::Current()) {
    app->QuitWithoutSaving = true;
    app->PerformAlmostQuit();
  }
  fw::Application::RunUntil([] { return false; }, 50);
  Veltane::GameHost::Quit.Clear();
  AppTestPeer::private_Reset();
  fw::DisplayModes::SetBackend(nullptr);
  fw::Screens::SetTestScreens({});
  fw::SetMessageDialogResponder({});
  fw::SetMessageBoxSink({});
  fw::Window::SetActivationByFramework(false);
  FrameClockPeer::private_set_stepped_by_hand(false);
  fw::System::SetClock({});
  Veltane::SetRandomSource({});
  Veltane::SetResourcesFolder(nullptr);
}

void GameDriver::Start() {
  // The start-up checks the inventory of the resources beside the program.
  FolderItemExtension::SetApplicationFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES))->Parent());
  App::Current()->Event_Open();
  // The game's own quit asks the application to end its loop; here the
  // test records the request instead and runs the quit work itself.
  Veltane::GameHost::Quit = [this](int status) { quitStatus_ = status; };
  auto window = MainWindow();
  if (window) (void)window->cvsGame();
}

std::string GameDriver::ScreenName() const {
  auto window = MainWindow();
  if (!window) return "";
  auto page = window->cvsGame()->Page().As<Veltane::VeltaneScreen>();
  return page ? page->Name() : "";
}

fw::Ref<Veltane::GameScreen> GameDriver::Play() const {
  auto window = MainWindow();
  return window ? window->cvsGame()->Page().As<Veltane::GameScreen>() : nullptr;
}

void GameDriver::Step() {
  // What came meanwhile (input, paints, the windows' own timers) is handled
  // first, without waiting for more.
  fw::Application::DoEvents(0);
  GiveTheFocusBack();
  // Then exactly one frame of game time, one step of every running view:
  // the real timers and the machine's load decide nothing of the game.
  now_ += kFrame;
  ++frames_;
  FrameClockPeer::private_step_by_hand();
}

void GameDriver::GiveTheFocusBack() {
  // A window manager gives the activation to the window left in front when
  // the active one closes (the new-high-score window); the test display has
  // none, and the framework leaves the application without an active window.
  fw::Ref<fw::Window> front;
  for (int i = 0; i < fw::Window::WindowCount(); ++i) {
    auto w = fw::Window::WindowAt(i);
    if (!w || w->IsClosed() || !w->Visible()) continue;
    if (w->IsActiveWindow()) return;
    if (!front) front = w;
  }
  if (front) front->Activate();
}

uint64_t GameDriver::PlayFingerprint() const {
  auto play = Play();
  if (!play) return 0;
  // FNV-1a over the exact bits of the play state: two runs that differ
  // anywhere soon differ here.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(play->RunTime);
  mix(play->health);
  mix(static_cast<double>(play->Score->Points));
  for (const auto& bug : play->bugs) {
    if (!bug) continue;
    mix(bug->X);
    mix(bug->Y);
  }
  return h;
}

bool GameDriver::RunUntil(const std::function<bool()>& done, int maxFrames) {
  const int end = frames_ + maxFrames;
  QDeadlineTimer deadline(kRealTimeLimitMs);
  while (!done()) {
    if (frames_ >= end || deadline.hasExpired()) return done();
    Step();
    if (std::getenv("VELTANE_TEST_TRACE") && frames_ % 120 == 0 && frames_ != lastTrace_) {
      lastTrace_ = frames_;
      auto play = Play();
      std::fprintf(stderr, "frame %d screen %s", frames_, ScreenName().c_str());
      if (play)
        std::fprintf(stderr, " points %lld health %.0f bugs %zu paused %d state %016llx",
                     static_cast<long long>(play->Score->Points), play->health, play->bugs.size(),
                     play->Paused() ? 1 : 0, static_cast<unsigned long long>(PlayFingerprint()));
      for (int i = 0; i < fw::Window::WindowCount(); ++i)
        if (auto w = fw::Window::WindowAt(i)) std::fprintf(stderr, " [%s%s]", w->Title().c_str(), w->Visible() ? " shown" : "");
      std::fprintf(stderr, "\n");
    }
  }
  return true;
}

void GameDriver::RunFrames(int frames) {
  const int end = frames_ + frames;
  RunUntil([&] { return frames_ >= end; }, frames + 1);
}

void GameDriver::MoveMouse(double x, double y) {
  auto window = MainWindow();
  if (!window) return;
  auto surface = window->cvsGame();
  fw::ControlMouse::SimulatePosition(surface->Left() + static_cast<int>(std::lround(x)),
                                     surface->Top() + static_cast<int>(std::lround(y)));
}

bool GameDriver::ClickAndWait(int x, int y, const std::function<bool()>& done) {
  MoveMouse(x, y);
  RunFrames(5);
  fw::Mouse::SimulateButton(true);
  RunFrames(4);
  fw::Mouse::SimulateButton(false);
  return RunUntil(done, 60 * 10);
}

void GameDriver::PressKey(int code) {
  fw::Keyboard::SimulateKey(code, true);
  RunFrames(4);
  fw::Keyboard::SimulateKey(code, false);
  RunFrames(4);
}

void GameDriver::AimAndFire() {
  auto play = Play();
  if (!play) return;
  // Tests running beside this one may take the focus, which pauses the
  // game as it should; the bot simply goes on.
  if (play->Paused()) play->SetPaused(false);
  // A player's pace, not a machine's: the pointer crosses the playfield in
  // about two thirds of a second, and a swat (pressed for a few frames)
  // comes at most every 0.4 s.
  constexpr double kPointerStep = 20.0;
  constexpr int kPressFrames = 3;
  constexpr int kSwatFrames = 24;
  constexpr double kCloseEnough = 24.0;
  ++sinceSwat_;
  if (fireDown_ && sinceSwat_ >= kPressFrames) {
    fw::Mouse::SimulateButton(false);
    fireDown_ = false;
  }
  fw::Ref<Veltane::Bug> target;
  double best = std::numeric_limits<double>::max();
  for (const auto& bug : play->bugs) {
    // A player swats what is on the playfield, not what is still outside.
    if (!bug || !bug->CanAttack() || bug->X < 0 || bug->X >= 800 || bug->Y < 0 || bug->Y >= 600) continue;
    const double d = std::hypot(bug->X - aimX_, bug->Y - aimY_);
    if (d < best) {
      best = d;
      target = bug;
    }
  }
  if (!target) return;
  const double dx = target->X - aimX_, dy = target->Y - aimY_;
  const double far = std::hypot(dx, dy);
  const double step = std::min(1.0, kPointerStep / std::max(far, 1e-9));
  aimX_ += dx * step;
  aimY_ += dy * step;
  MoveMouse(aimX_, aimY_);
  if (!fireDown_ && far <= kCloseEnough && sinceSwat_ >= kSwatFrames) {
    fw::Mouse::SimulateButton(true);
    fireDown_ = true;
    sinceSwat_ = 0;
  }
}

void GameDriver::AnswerNewHighScoreWith(std::string name) {
  answerName_ = std::move(name);
  answered_ = false;
  answerTimer_ = std::make_unique<fw::Timer>();
  answerTimer_->SetPeriod(50);
  answerTimer_->Action = [this] {
    if (answered_) return;
    for (int i = 0; i < fw::Window::WindowCount(); ++i) {
      auto w = fw::Window::WindowAt(i);
      if (!w || w->Title() != "New High Score!" || !w->Visible()) continue;
      auto field = w->ControlByName("txtName").As<fw::TextArea>();
      auto add = w->ControlByName("btnAddMe").As<fw::PushButton>();
      if (!field || !add) continue;
      answered_ = true;
      field->SetValue(answerName_);
      add->Push();
      return;
    }
  };
  answerTimer_->SetRunMode(fw::Timer::RunModes::Multiple);
}
