#pragma once
// What a screen needs of the surface that shows it. The game surface
// implements it; it sits above the screens, beside the screen catalogue that
// makes every screen (the play screen among them), so a screen finds its
// host by casting its Canvas, as a bug finds BugHost through its View.
//
// Main thread only.

#include "framework/Ref.h"

#include <string>

namespace Veltane {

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
};

}  // namespace Veltane
