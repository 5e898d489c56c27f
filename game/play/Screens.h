#pragma once
// The screen catalogue: "scripts/screens.xml" read once at start-up into
// screen elements keyed by name (letter case ignored), and the only way to
// make a screen: LoadScreen builds a new object of the class the name
// selects on every call. Errors are Veltane::Error of the type Screens.
// Main thread only.

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>

namespace Veltane {
class VeltaneScreen;
}

namespace Veltane::Screens {

// Images one screen may have; more is refused when the script loads.
inline constexpr int64_t kMaxImages = 1000;

// Reads the script into the catalogue (replacing the old one).
// "Couldn't locate scripts/screens.xml file" when the script is missing;
// "Couldn't parse scripts/screens.xml file" when it is no XML or holds no
// screen under its root "screens" (the cause as root cause).
void LoadList();
// A new screen built from the element of that name: LoadingScreen for
// "loading", RoundupScreen for "roundup", GameScreen for "game",
// GameOverScreen for "game over", CreditsScreen for "credits",
// HighScoresScreen for "scores", else the plain screen base. A name not in
// the catalogue raises "\"name\" not found in scripts/screens.xml file".
[[nodiscard]] fw::Ref<VeltaneScreen> LoadScreen(const std::string& name);

}  // namespace Veltane::Screens
