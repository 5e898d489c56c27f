#include "GameDriver.h"
#include "tests/app/AppTestPeers.h"
#include "tests/sprites/SpritesTestPeers.h"

#include "app/App.h"
#include "app/wndMain.h"

#include "core/CorePreferences.h"
#include "core/FolderItemExtension.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/play/GameScreen.h"
#include "game/screens/GameHost.h"
#include "game/screens/GameSurface.h"
#include "game/screens/Score.h"
#include "game/screens/VeltaneScreen.h"

#include "framework/Application.h"
#include "framework/ControlMouse.h"
#include "framework/FolderItem.h"
#include "framework/Keyboard.h"
#include "framework/MessageBox.h"
#include "framework/MessageDialog.h"
#include "framework/Screen.h"
#include "framework/PushButton.h"
#include "framework/Random.h"
#include "framework/System.h"
#include "framework/TextArea.h"
#include "framework/Window.h"

#include <QDeadlineTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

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
  // The start-up checks the inventory of the resources beside the program.
  FolderItemExtension::SetApplicationFolder(fw::New<fw::FolderItem>(std::string(VELTANE_TEST_RESOURCES))->Parent());
  auto random = std::make_shared<fw::Random>(20201);
  Veltane::SetRandomSource([random] { return random->Number(); });
  fw::System::SetClock([this] { return now_; });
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
  fw::System::SetClock({});
  Veltane::SetRandomSource({});
  Veltane::SetResourcesFolder(nullptr);
  FolderItemExtension::SetApplicationFolder(nullptr);
}

void GameDriver::Start() {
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
  fw::Application::DoEvents(20);
  GiveTheFocusBack();
  // A frame was drawn at the present instant: game time moves on by one
  // frame for the next. A page that stands still (paused, covered by an
  // overlay) draws none; time still moves on for the overlays.
  auto window = MainWindow();
  auto page = window ? window->cvsGame()->Page() : nullptr;
  const bool drawn = page && RBGLSprites::RBGLSpriteViewTestPeer::private_last_update(*page) >= now_ && lastSeen_ < now_;
  if (drawn || ++idleSteps_ >= 3) {
    lastSeen_ = now_;
    now_ += kFrame;
    ++frames_;
    idleSteps_ = 0;
  }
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
        std::fprintf(stderr, " points %lld health %.0f bugs %zu paused %d", static_cast<long long>(play->Score->Points),
                     play->health, play->bugs.size(), play->Paused() ? 1 : 0);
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
  fw::Ref<Veltane::Bug> target;
  double best = std::numeric_limits<double>::max();
  for (const auto& bug : play->bugs) {
    if (!bug || !bug->CanAttack()) continue;
    const double d = std::hypot(bug->X - 400.0, bug->Y - 300.0);
    if (d < best) {
      best = d;
      target = bug;
    }
  }
  if (!target) {
    fw::Mouse::SimulateButton(false);
    fireDown_ = false;
    return;
  }
  MoveMouse(target->X, target->Y);
  fireDown_ = !fireDown_;
  fw::Mouse::SimulateButton(fireDown_);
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
