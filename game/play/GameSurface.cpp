#include "game/play/GameSurface.h"

#include "game/content/Error.h"
#include "game/content/GameHost.h"
#include "game/play/GameScreen.h"
#include "game/play/Screens.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/Scores.h"
#include "game/screens/VeltaneScreen.h"

#include "framework/system/Application.h"
#include "framework/controls/MessageBox.h"
#include "framework/controls/MessageDialog.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

namespace Veltane {

GameSurface::GameSurface(const fw::Ref<fw::Window>& window) : RBGLSprites::PageSurface(window) {
  private_release_.SetPeriod(0);
  private_release_.Action = [this] { private_retired_.clear(); };
  private_failed_.SetPeriod(0);
  private_failed_.Action = [this] {
    GameHost::ShowSystemCursor();
    fw::MsgBox(private_failed_text_);
    try {
      (void)ShowScreen("menu");
    } catch (const Veltane::Error& error) {
      if (!GameHost::StartFailed.IsImplemented()) throw;
      GameHost::StartFailed(error);
    }
  };
}

GameSurface::~GameSurface() = default;

void GameSurface::SetPage(const fw::Ref<RBGLSprites::SpritePage>& page) {
  if (const fw::Ref<RBGLSprites::SpritePage> old = Page(); old && old.get() != page.get()) {
    private_retired_.push_back(old);
    private_release_.SetRunMode(fw::Timer::RunModes::Single);
  }
  // Before the page's show, which may itself build content.
  if (page && !page.As<LoadingScreen>()) private_started_ = true;
  PageSurface::SetPage(page);
}

void GameSurface::ContentFailed(const std::string& lead, const Veltane::Error& error) {
  if (!private_started_) {
    if (!GameHost::StartFailed.IsImplemented()) throw error;
    GameHost::StartFailed(error);
    return;
  }
  // Already on its way to the menu: the first failure's message says it.
  if (private_failed_.RunMode() != fw::Timer::RunModes::Off) return;
  private_failed_text_ = lead + "\n\n" + error.FullMessage();
  fw::System::DebugLog(private_failed_text_);
  // Nothing of the page goes on under the message, and not from here: the
  // frame or show that raised the error is still under way, and the menu
  // must not replace the page beneath it.
  if (const fw::Ref<GameScreen> play = Page().As<GameScreen>()) {
    play->EndForDamagedContent();
  } else if (const fw::Ref<RBGLSprites::SpritePage> page = Page()) {
    page->Stop();
  }
  private_failed_.SetRunMode(fw::Timer::RunModes::Single);
}

void GameSurface::ButtonClicked(const std::string& action) {
  if (fw::Equals(action, "game")) {
    SetPage(Screens::LoadScreen("game"));
  } else if (fw::Equals(action, "settings")) {
    GameHost::ShowPreferencesWindow();
  } else if (fw::Equals(action, "resume")) {
    Page().Cast<GameScreen>()->SetPaused(false);
  } else if (fw::Equals(action, "clear scores")) {
    fw::MessageDialog dialog;
    dialog.IconType = fw::MessageDialog::IconQuestion;
    dialog.ActionButton->Caption = "Clear Scores";
    dialog.CancelButton->Caption = "Cancel";
    dialog.CancelButton->Visible = true;
    dialog.Message = "Are you sure you want to clear all high scores?";
    const fw::Ref<fw::MessageDialogButton> answer = dialog.ShowModal();
    if (answer.get() == dialog.ActionButton.get()) Scores::Clear();
  } else if (fw::Equals(action, "continue")) {
    const fw::Ref<GameScreen> game = Page().Cast<GameScreen>();
    game->ShowRoundup(false);
    game->LoadLevel();
  } else if (fw::Equals(action, "quit")) {
    // No frame of the page may begin once the application starts to quit.
    // A quit that an open window keeps back (a typed report the user goes
    // on editing) leaves the page running again.
    const fw::Ref<RBGLSprites::SpritePage> page = Page();
    if (page) page->Stop();
    GameHost::Quit(0);
    const fw::Application* application = fw::Application::Current();
    if (page && application && !application->Quitting() && Page() == page) page->Run();
  } else {
    if (const fw::Ref<VeltaneScreen> screen = Screens::LoadScreen(action)) SetPage(screen);
  }
}

fw::Ref<VeltaneScreen> GameSurface::ShowScreen(const std::string& name) {
  const fw::Ref<VeltaneScreen> page = Screens::LoadScreen(name);
  SetPage(page);
  return page;
}

bool GameSurface::ShowsPlay() const { return static_cast<bool>(Page().As<GameScreen>()); }

}  // namespace Veltane
