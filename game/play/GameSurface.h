#pragma once
// The drawing surface of the game: the one control of the main window, a
// page surface that shows one screen at a time and carries out the actions
// of the menu buttons. It keeps no focus, cursor or mouse state of its own;
// the main window does all of that.
//
// A page replaced while it is in its own frame (a button's action, the
// loading screen going on to the menu) stays alive until control is back
// in the event loop. Made with fw::New. Main thread only.

#include "game/screens/ScreenHost.h"

#include "sprites/PageSurface.h"

#include "framework/base/Ref.h"
#include "framework/system/Timer.h"

#include <string>
#include <vector>

namespace Veltane {

class GameSurface final : public RBGLSprites::PageSurface, public ScreenHost {
 public:
  explicit GameSurface(const fw::Ref<fw::Window>& window);
  ~GameSurface() override;

  // The page switch of the page surface; the old page is kept until the
  // event loop's next turn.
  void SetPage(const fw::Ref<RBGLSprites::SpritePage>& page);

  // Carries out a menu action (letter case ignored): "game" starts a new
  // game, "settings" opens the preferences, "resume" lifts the pause,
  // "clear scores" empties the high scores after a confirmation, "continue"
  // closes the round-up and starts the next level, "quit" stops the page and
  // asks the application to quit; any other text names the screen to show.
  // "resume" and "continue" on a page that is no play screen raise
  // fw::IllegalCastException; an unknown screen raises the catalogue's error.
  void ButtonClicked(const std::string& action) override;
  // The screens' way to the catalogue above them: LoadScreen, then SetPage.
  fw::Ref<VeltaneScreen> ShowScreen(const std::string& name) override;
  [[nodiscard]] bool ShowsPlay() const override;
  // The game's one answer to damaged content once the loading screen has
  // gone: the page stops, and from the event loop the message box and then
  // the menu (the high scores as they were). One failure gives one message,
  // however many frames raise it before the box is up. A menu that cannot
  // be built then, or a failure while the loading screen is shown, goes to
  // GameHost::StartFailed (unfilled: the error is raised again).
  void ContentFailed(const std::string& lead, const Veltane::Error& error) override;

 private:
  // The tests watch the replaced pages being let go.
  friend struct GameSurfaceTestPeer;

  // The pages replaced and not yet let go.
  [[nodiscard]] std::size_t private_RetiredCount() const noexcept { return private_retired_.size(); }

  std::vector<fw::Ref<RBGLSprites::SpritePage>> private_retired_;
  fw::Timer private_release_;
  // Set once a page other than the loading screen has been shown: from
  // then on the menu is there to go back to.
  bool private_started_ = false;
  fw::Timer private_failed_;
  std::string private_failed_text_;
};

}  // namespace Veltane
