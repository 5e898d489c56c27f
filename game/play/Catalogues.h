#pragma once
// The game's catalogues read in the order the game starts with. The power-
// ups come after the levels, bugs and weapons they name, and check the
// levels' names once all three are in; the heads-up display's layout comes
// last. Main thread only.

namespace Veltane::Catalogues {

// Screens, levels, bugs, weapons, power-ups, then the heads-up display.
// The first failure raises its catalogue's Veltane::Error; the catalogues
// read before it stay loaded.
void LoadAll();

}  // namespace Veltane::Catalogues
