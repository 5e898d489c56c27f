/*
 * Switches the display to the game's mode and back, using the saved mode in the application object
 * as the record of whether there is anything to restore. ChangeResolution saves the user's mode,
 * switches, and serves events until the new mode is reported or time runs out. RestoreResolution
 * is both the public way back and the path taken on a timeout.
 */
#include "app/Engine.h"

#include "app/App.h"

#include "core/CorePreferences.h"
#include "game/content/Veltane.h"

#include "framework/system/Application.h"
#include "framework/base/System.h"

namespace Engine {

namespace {

// True while ChangeResolution waits for the display: the events it serves
// meanwhile may activate the game window again, which must not start a
// second switch inside the first.
bool gSwitching = false;

// Returns a reference so that callers change the application's own field; without an application,
// an empty static stands in.
std::optional<fw::DisplayMode>& Saved() {
  static std::optional<fw::DisplayMode> none;
  const auto app = App::Current();
  return app ? app->xStartResolution : none;
}

void RefitGameWindow() {
  if (auto app = App::Current()) app->FixMainWindowFullScreen();
}

}  // namespace

bool IsResolution(int width, int height) {
  const auto current = fw::DisplayModes::Backend()->Current();
  return current && current->Width == width && current->Height == height;
}

std::optional<fw::DisplayMode> SavedMode() { return Saved(); }

void ChangeResolution() {
  if (gSwitching || App::Current().IsNil()) return;
  if (!CorePreferences::GetPrefsBoolValue("SwitchResolution")) return;
  if (IsResolution(kGameWidth, kGameHeight)) return;
  auto backend = fw::DisplayModes::Backend();
  const auto mode = fw::DisplayModes::ExactMode(kGameWidth, kGameHeight);
  if (!mode) return;
  std::optional<fw::DisplayMode>& saved = Saved();
  const bool first = !saved;
  if (first) {
    saved = backend->Current();
    if (!saved) return;
    // Armed before the switch, so the guardian already knows the user's mode if the program dies
    // during it.
    backend->Arm(*saved);
  }
  if (!backend->Switch(*mode)) {
    // Only the call that saved the mode undoes the saving; a mode kept from an earlier switch
    // stays.
    if (first) {
      backend->Disarm();
      saved.reset();
    }
    return;
  }
  gSwitching = true;
  // The clock counts microseconds: 5.0 seconds adds 5,000,000.
  const double deadline = fw::System::Microseconds() + SwitchTimeoutSeconds * 1e6;
  bool reached = false;
  while (!(reached = IsResolution(mode->Width, mode->Height)) && fw::System::Microseconds() < deadline)
    fw::Application::DoEvents(10);
  gSwitching = false;
  if (!reached) {
    fw::System::DebugLog("The display did not report the game's mode in time; the user's mode comes back");
    RestoreResolution();
    return;
  }
  Veltane::WindowHeight = mode->Height;
  Veltane::WindowWidth = mode->Width;
  RefitGameWindow();
}

void RestoreResolution() {
  std::optional<fw::DisplayMode>& saved = Saved();
  if (!saved) return;
  auto backend = fw::DisplayModes::Backend();
  const bool ok = backend->Switch(*saved);
  if (ok) backend->Disarm();
  saved.reset();
  if (ok) RefitGameWindow();
}

}  // namespace Engine
