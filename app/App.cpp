#include "app/App.h"

#include "app/AppPictures.h"
#include "app/CoreWhiteLabelMenus.h"
#include "app/Engine.h"
#include "app/LocalPreferences.h"
#include "app/MenuItems.h"
#include "app/Startup.h"
#include "app/StartupMark.h"
#include "app/wndMain.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/ServiceHooks.h"
#include "core/GlobalMethods.h"
#include "game/content/Error.h"
#include "game/content/GameHost.h"
#include "game/content/QV_SoundManager.h"
#include "game/play/GameSurface.h"
#include "game/screens/Scores.h"
#include "game/screens/VeltaneScreen.h"
#include "ui/AlertCanvas.h"
#include "ui/ApplicationIconCanvas.h"
#include "ui/CoreBasicUI.h"
#include "ui/UtilityButtonBar.h"
#include "ui/WindowTVX.h"
#include "ui/ccMsgBox.h"

#include "framework/controls/Cursors.h"
#include "framework/files/FileDescriptor.h"
#include "framework/system/Timer.h"
#include "sprites/RBGLSpriteView.h"
#include "framework/controls/MenuItem.h"
#include "framework/controls/MessageBox.h"
#include "framework/base/Random.h"
#include "framework/sound/Sound.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"
#include "framework/controls/Window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

fw::Ref<App> gApp;

void EndProcess(int status) {
  if (App::ExitProcess) {
    App::ExitProcess(status);
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// The open windows as they stand now: closing one may close or open others,
// and the quit pass must not be upset by that. A closed window that some
// code still holds is no longer open.
std::vector<fw::Ref<fw::Window>> WindowSnapshot() {
  std::vector<fw::Ref<fw::Window>> windows;
  const int count = fw::Window::WindowCount();
  for (int i = 0; i < count; ++i) {
    if (auto w = fw::Window::WindowAt(i); w && !w->IsClosed()) windows.push_back(w);
  }
  return windows;
}

// The platform's quit command: the File menu's Quit (and its key) ends the
// event loop once the open windows agree, and the application's Close does
// the quit work.
void BindQuitCommand() {
  fw::MenuCommands::AddApplicationHandler("FileQuit", [] {
    (void)App::QuitIfTheWindowsAgree(0);
    return true;
  });
}

// Nothing the background checks open may appear over a game being played:
// the play screen on the game window's surface holds it back.
void RegisterGameInPlay() {
  ServiceHooks::GameInPlay = [] {
    auto app = App::Current();
    auto window = app ? app->GetMainWindow() : nullptr;
    if (!window) return false;
    auto page = window->cvsGame()->Page().As<Veltane::VeltaneScreen>();
    return page && fw::Equals(page->Name(), "game");
  };
}

// The start-up's measure (the start-up benchmark): when the process was
// given the benchmark's pipe (StartupMark), one line "menu" goes to it once
// the menu's first frame has been shown, and it is closed. Without it nothing
// is watched. The descriptor and the timer that waits for the frame go as
// soon as the line is out.
fw::FileDescriptor gStartupMark;
std::unique_ptr<fw::Timer> gFirstFramePoll;

void WatchForFirstMenuFrame() {
  static bool watched = false;
  if (watched) return;
  watched = true;
  const int fd = StartupMark::Descriptor();
  if (fd < 0) return;
  auto app = App::Current();
  auto window = app ? app->GetMainWindow() : nullptr;
  if (!window) return;
  const fw::Ref<Veltane::GameSurface> surface = window->cvsGame();
  const uint64_t shown = surface->FramesShown();
  gStartupMark = fw::FileDescriptor(static_cast<int>(fd));
  // Checked at every turn of the loop until the frame is out; a millisecond
  // apart, so that the wait costs the start-up nothing.
  gFirstFramePoll = std::make_unique<fw::Timer>();
  gFirstFramePoll->SetPeriod(1);
  gFirstFramePoll->Action = [surface, shown] {
    if (surface->FramesShown() <= shown) return;
    (void)gStartupMark.WriteAll("menu\n");
    gStartupMark.Close();
    // The last step: a timer may end in its own Action.
    gFirstFramePoll.reset();
  };
  gFirstFramePoll->SetRunMode(fw::Timer::RunModes::Multiple);
}

// The steps waiting for the game window's next shown frame, with the timer
// that watches for it; there only while a step waits.
struct NextFrameWait {
  fw::Timer timer;
  fw::WeakRef<Veltane::GameSurface> surface;
  uint64_t shown = 0;
  std::vector<std::function<void()>> steps;
};
std::unique_ptr<NextFrameWait> gNextFrameWait;

// Runs the step once the game window has shown a frame after this call,
// checked a millisecond apart; with no game window, at once.
void AfterNextShownFrame(std::function<void()> step) {
  auto app = App::Current();
  auto window = app ? app->GetMainWindow() : nullptr;
  if (!window) {
    step();
    return;
  }
  if (!gNextFrameWait) {
    gNextFrameWait = std::make_unique<NextFrameWait>();
    NextFrameWait* wait = gNextFrameWait.get();
    const fw::Ref<Veltane::GameSurface> surface = window->cvsGame();
    wait->surface = surface;
    wait->shown = surface->FramesShown();
    wait->timer.SetPeriod(1);
    wait->timer.Action = [wait] {
      const fw::Ref<Veltane::GameSurface> shownOn = wait->surface.Value();
      if (shownOn && shownOn->FramesShown() <= wait->shown) return;
      const std::vector<std::function<void()>> steps = std::move(wait->steps);
      // The wait goes before its steps run, so that a step may wait for the
      // next frame anew; nothing of it is used after (a timer may end in
      // its own Action).
      gNextFrameWait.reset();
      for (const auto& s : steps) s();
    };
    wait->timer.SetRunMode(fw::Timer::RunModes::Multiple);
  }
  gNextFrameWait->steps.push_back(std::move(step));
}

// The application's own pictures stand for it in the message boxes and the
// application-icon views.
void InstallApplicationIcon() {
  ccMsgBox::AppIconProvider = [] { return picAppIcon(); };
  ApplicationIconCanvas::IconProvider = [] { return picAppIcon(); };
  ApplicationIconCanvas::Icon2xProvider = [] { return picAppIcon2x(); };
  // The library's controls that show the application's pictures.
  AlertCanvas::AlertPictureProvider = [] { return picModernAlert16px(); };
  AlertCanvas::AlertPicture2xProvider = [] { return picModernAlert16px2x(); };
  UtilityButtonBar::ResizerPictureProvider = [] { return picBorderlessResizer(); };
  UtilityButtonBar::ResizerPicture2xProvider = [] { return picBorderlessResizer2x(); };
}

}  // namespace

fw::Ref<App> App::Current() { return gApp; }

void App::_NewAppInstance(fw::Application& application) {
  auto app = fw::New<App>();
  app->_x_SetVersionData(1, 3, 1, 0, 3, "1.3.1, (c) 2020 Tarvik. All rights reserved.", "1.3.1", "Veltane 1.3.1");
  app->MenuBar = MenuBarMain::Instance();
  fw::MenuBar::SetCurrent(app->MenuBar);
  // Registration: from here on App::Current answers and the framework's
  // application events reach this object.
  gApp = app;
  App* self = app.get();
  application.Open = [self] { self->Event_Open(); };
  application.Close = [self] {
    if (!self->Event_CancelClose()) self->Event_Close();
  };
  application.UnhandledException = [self](const fw::RuntimeException& e) {
    return self->Event_UnhandledException(e);
  };
  fw::MenuCommands::SetApplicationEnableMenuItems([self] { self->Event_EnableMenuItems(); });
}

void App::_ApplicationAddMenuHandlers() {
  struct Binding {
    const char* name;
    bool (App::*handler)();
  };
  static constexpr Binding kBindings[] = {
      {"EditPreferences", &App::_EditPreferences_Action},
      {"HelpAbout", &App::_HelpAbout_Action},
      {"HelpCheckforUpdates", &App::_HelpCheckforUpdates_Action},
      {"HelpHelp", &App::_HelpHelp_Action},
      {"HelpReleaseNotes", &App::_HelpReleaseNotes_Action},
      {"HelpReportaBug", &App::_HelpReportaBug_Action},
      {"WindowBringAlltoFront", &App::_WindowBringAlltoFront_Action},
  };
  for (const Binding& b : kBindings) {
    const fw::Ref<App> app = Current();
    if (app.IsNil()) throw fw::NilObjectException("No application object");
    App* self = app.get();
    auto handler = b.handler;
    fw::MenuCommands::AddApplicationHandler(b.name, [self, handler] { return (self->*handler)(); });
  }
}

void App::_EarlyStartup(fw::Application& application) {
  // Boxes and dialogs without a title of their own bear the product's name,
  // not the executable's.
  fw::Application::SetName(CoreWhiteLabel::kProductName);
  CoreFileTypes::_Initialize();
  _NewAppInstance(application);
  _ApplicationAddMenuHandlers();
  BindQuitCommand();
  InstallApplicationIcon();
}

void App::private_Reset() {
  fw::MenuCommands::ClearApplicationHandlers();
  fw::MenuCommands::SetApplicationEnableMenuItems({});
  if (auto* application = fw::Application::Current()) {
    application->Open.Clear();
    application->Close.Clear();
    application->UnhandledException.Clear();
  }
  fw::MenuBar::SetCurrent(nullptr);
  ccMsgBox::AppIconProvider = nullptr;
  ApplicationIconCanvas::IconProvider = nullptr;
  ApplicationIconCanvas::Icon2xProvider = nullptr;
  AlertCanvas::AlertPictureProvider = nullptr;
  AlertCanvas::AlertPicture2xProvider = nullptr;
  UtilityButtonBar::ResizerPictureProvider = nullptr;
  UtilityButtonBar::ResizerPicture2xProvider = nullptr;
  gApp = nullptr;
  HandleCrash = nullptr;
  Startup::Reset();
  ServiceHooks::Reset();
}

void App::_x_SetVersionData(int64_t major, int64_t minor, int64_t bug, int64_t nonRelease, int64_t stage,
                            std::string longVersion, std::string shortVersion, std::string packageInfo) {
  MajorVersion = major;
  MinorVersion = minor;
  BugVersion = bug;
  NonReleaseVersion = nonRelease;
  StageCode = stage;
  LongVersion = std::move(longVersion);
  ShortVersion = std::move(shortVersion);
  PackageInfo = std::move(packageInfo);
}

fw::Ref<fw::DateTime> App::BuildDateTime() const {
  // When this file was compiled ("Mmm dd yyyy" and "hh:mm:ss", the build
  // machine's wall clock, read here in the current zone).
  static constexpr char kDate[] = __DATE__, kTime[] = __TIME__;
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int month = static_cast<int>(kMonths.find(std::string_view(kDate, 3)) / 3) + 1;
  auto number = [](const char* text, int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i)
      if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
    return value;
  };
  return fw::New<fw::DateTime>(number(kDate + 7, 4), month, number(kDate + 4, 2), number(kTime, 2),
                               number(kTime + 3, 2), number(kTime + 6, 2));
}

bool App::LoadPreferencesAndMakeRandom() {
  LocalPreferences::Install();
  CorePreferences::Load();
  if (GlobalMethods::MasterRandom.IsNil()) GlobalMethods::MasterRandom = fw::New<fw::Random>();
  return true;
}

void App::Event_Open() {
  Startup::RegisterServices();
  RegisterGameInPlay();
  auto options = fw::New<StartupOptionsTVX>();
  options->HasOnlineHelp = true;
  options->UpdateCheckingAllowed = true;
  options->WebNoticeCheckingAllowed = true;
  options->CheckInventory = true;
  // A refused start has shown its message already and ends before the
  // display is switched.
  if (!Startup::LoadEssentials(options) || !Startup::StandardInitialize()) {
    AppInitFailed("");
    return;
  }
  CoreBasicUI::RecordFirstLaunchDate();
  AllowAutoQuit = true;
  Veltane::QV_SoundManager::SetMusicEnabled(CorePreferences::GetPrefsBoolValue("MusicEnabled", "", false));
  Veltane::QV_SoundManager::SetSoundEffectsEnabled(CorePreferences::GetPrefsBoolValue("SoundsEnabled", "", false));
  Veltane::Scores::Load();
  Engine::ChangeResolution();

  // The game reaches the application only through its hooks.
  Veltane::GameHost::Quit = [](int exitCode) { (void)QuitIfTheWindowsAgree(exitCode); };
  Veltane::GameHost::ShowPreferencesWindow = [] {
    if (auto app = Current()) app->_EditPreferences_Action();
  };
  Startup::AfterMenuFrame = [](std::function<void()> step) { AfterNextShownFrame(std::move(step)); };
  Veltane::GameHost::Finalize = [] {
    Startup::Finalize();
    WatchForFirstMenuFrame();
  };
  Veltane::GameHost::MainWindowHeight = []() -> int64_t {
    auto app = Current();
    auto window = app ? app->GetMainWindow() : nullptr;
    return window ? window->PlayfieldHeight() : 0;
  };
  Veltane::GameHost::ShowSystemCursor = [] { fw::Cursors::Show(); };
  // Damaged content found while the loading screen goes on to the menu is
  // the start-up's refusal, like a catalogue refused below.
  Veltane::GameHost::StartFailed = [](const Veltane::Error& error) {
    auto app = Current();
    ContentFailed(error, app ? app->GetMainWindow() : nullptr);
  };
  // The game's buttons take no clicks while the menu bar's pop-up is open
  // over them.
  Veltane::GameHost::IsWindowActive = [](const fw::Ref<fw::Window>& window) {
    if (wndMain::MenuPopupOpen()) return false;
    auto tvx = window.As<WindowTVX>();
    return !tvx || tvx->IsActive;
  };

  auto window = fw::New<wndMain>();
  window->CreateControls();
  fw::Cursors::SetInvisible(*window);
  window->SetFullScreen(true);
  window->Show("", false);
  window->CoverScreen();
  try {
    window->LoadGame();
  } catch (const Veltane::Error& error) {
    ContentFailed(error, window);
  }
}

std::string App::ContentErrorText(const Veltane::Error& error) {
  return "The game can't start: its content is damaged.\n\n" + error.FullMessage();
}

void App::ContentFailed(const Veltane::Error& error, const fw::Ref<wndMain>& window) {
  // The player's own display mode first, and the full-screen window out of
  // the way: the box must be seen, not left behind an 800 x 600 screen.
  try {
    Engine::RestoreResolution();
  } catch (...) {
  }
  if (window) window->Hide();
  fw::Cursors::Show();
  const std::string text = ContentErrorText(error);
  std::fprintf(stderr, "%s\n", text.c_str());
  fw::System::DebugLog(text);
  fw::MsgBox(text);
  EndProcess(1);
}

void App::Event_Close() {
  PerformAlmostQuit();
  // Nothing may play on, or call back from the audio thread, while the
  // process ends: the fades and sounds stop first, then the device closes.
  Veltane::QV_SoundManager::Shutdown();
  fw::Sound::CloseAudio();
}

bool App::Event_CancelClose() { return false; }

void App::Event_EnableMenuItems() {
  if (auto item = EditPreferences()) item->SetEnabled(true);
  CoreBasicUI::WindowMenuEnable();
  CoreWhiteLabel::EnableMenus_AppHelp();
}

bool App::Event_UnhandledException(const fw::RuntimeException& error) {
  // Nothing of the game may go on under the report: its frame clocks and
  // every timer running now stop. Then the user's display and pointer come
  // back, whatever else fails.
  try {
    (void)RBGLSprites::RBGLSpriteView::HoldFrameClocks();
    fw::Timer::StopAll();
  } catch (...) {
  }
  try {
    Engine::RestoreResolution();
  } catch (...) {
  }
  fw::Cursors::Show();
  std::string text = "Unhandled " + error.ClassName();
  if (!error.Message.empty()) text += ": " + error.Message;
  if (error.ErrorNumber != 0) text += " (error " + std::to_string(error.ErrorNumber) + ")";
  std::fprintf(stderr, "%s\n%s\n", text.c_str(), error.Stack().c_str());
  if (HandleCrash) {
    // The game window leaves the screen to the crash report.
    if (auto app = Current()) {
      if (auto window = app->GetMainWindow()) {
        try {
          window->SetFullScreen(false);
          window->Hide();
        } catch (...) {
        }
      }
    }
    // An error of the crash report itself goes back to the framework, which
    // ends the program.
    HandleCrash(error);
  } else {
    fw::System::DebugLog(text + "\n" + error.Stack());
  }
  EndProcess(1);
  return true;
}

void App::QuitAfterCrash() {
  // The orderly way out, as far as a crashed program can go: the user's
  // display back and the preferences saved, then status 1. "Quit Now" is
  // the user's answer already: the windows are closed as a quit closes
  // them, so the crash form does not ask again about what was typed in it.
  try {
    if (auto* application = fw::Application::Current()) application->Quit(1);
    if (auto app = Current()) app->PerformAlmostQuit();
  } catch (...) {
  }
  EndProcess(1);
}

bool App::QuitIfTheWindowsAgree(int exitStatus) {
  fw::Application* application = fw::Application::Current();
  if (!application) return false;
  if (application->Quitting()) return true;
  // Asked while the loop still runs, so that a window's question can be
  // answered; front to back, as the quit pass closes them. Only each
  // window's own answer is asked for: the window base's part of a close
  // (leaving its full screen first) belongs to the close itself.
  const auto windows = WindowSnapshot();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->IsClosed()) continue;
    if (auto tvx = it->As<WindowTVX>(); tvx && tvx->Events.CancelClose(true)) return false;
  }
  application->Quit(exitStatus);
  return true;
}

bool App::_EditPreferences_Action() {
  CoreBasicUI::OpenOrTellMissing(ServiceHooks::ShowPreferencesWindow, "preferences window");
  return true;
}
bool App::_HelpAbout_Action() {
  CoreBasicUI::ShowAboutWindow();
  return true;
}
bool App::_HelpCheckforUpdates_Action() {
  CoreBasicUI::ShowCheckForUpdates("", false);
  return true;
}
bool App::_HelpHelp_Action() {
  if (auto app = Current()) app->ShowLocalHelpViewer();
  return true;
}
bool App::_HelpReleaseNotes_Action() {
  CoreWhiteLabel::ShowReleaseNotes();
  return true;
}
bool App::_HelpReportaBug_Action() {
  CoreBasicUI::OpenOrTellMissing(ServiceHooks::ShowBugReporter, "support form");
  return true;
}
bool App::_WindowBringAlltoFront_Action() {
  CoreBasicUI::ActivateApplication();
  return true;
}

void App::AppInitFailed(const std::string& message) {
  if (!message.empty()) fw::MsgBox(message);
  GlobalMethods::ForceQuit();
}

void App::EventLoadedPrefs() {}

void App::PerformAlmostQuit() {
  Engine::RestoreResolution();
  const auto windows = WindowSnapshot();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const fw::Ref<fw::Window>& w = *it;
    // A window an earlier close took with it needs nothing more.
    if (w->IsClosed()) continue;
    if (auto tvx = w.As<WindowTVX>()) {
      tvx->Close();
      if (!tvx->ClosedForSureTVX) tvx->Close();
    } else {
      w->Close();
    }
  }
  if (!QuitWithoutSaving) CorePreferences::Save();
}

void App::ShowLocalHelpViewer() { CoreBasicUI::OpenOrTellMissing(ServiceHooks::ShowHelpViewer, "help viewer"); }

fw::Ref<wndMain> App::GetMainWindow() {
  const auto windows = WindowSnapshot();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto main = it->As<wndMain>()) return main;
  }
  return nullptr;
}

void App::FixMainWindowFullScreen() {
  const auto windows = WindowSnapshot();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto main = it->As<wndMain>()) {
      main->SetFullScreen(false);
      main->CoverScreen();
    }
  }
}

namespace CoreFileTypes {

void _Initialize() {
  pEveryFile = fw::FileType{"All Files", ".*"};
  pAllFileTypes.clear();
  pAllFileTypes.push_back(pEveryFile);
}

const fw::FileType& EveryFile() { return pEveryFile; }

}  // namespace CoreFileTypes
