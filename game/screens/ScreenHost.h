#pragma once
// What a screen needs of the surface that shows it. The game surface
// implements it; it sits above the screens, beside the screen catalogue that
// makes every screen (the play screen among them), so a screen finds its
// host by casting its Canvas, as a bug finds BugHost through its View.
//
// Main thread only.

#include "framework/base/Ref.h"

#include <string>

namespace Veltane {

class Error;
class VeltaneScreen;

class ScreenHost {
 public:
  virtual ~ScreenHost() = default;

  // Carries out a menu button's action (see GameSurface).
  virtual void ButtonClicked(const std::string& action) = 0;
  // Makes the screen of that name from the catalogue, shows it in place of
  // the page, and returns it; an unknown name raises the catalogue's error
  // and leaves the page as it was.
  virtual fw::Ref<VeltaneScreen> ShowScreen(const std::string& name) = 0;
  // Whether the page shown is the play screen.
  [[nodiscard]] virtual bool ShowsPlay() const = 0;
  // Content refused while the game runs (a weapon, power-up, level or
  // screen built late): the page shown stops, and once control is back in
  // the event loop the message (lead, a blank line, then what the error
  // says) is shown and the menu follows. Refused before the menu was first
  // reached, the start-up's own refusal takes over. Returns at once.
  virtual void ContentFailed(const std::string& lead, const Error& error) = 0;
};

}  // namespace Veltane
