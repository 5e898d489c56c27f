#pragma once
// The tests' reset of the heads-up strip's layout.

namespace Veltane::HUD {

// Every layout value back to its start-up state, and the log of missing
// pictures forgotten.
void private_Reset();

}  // namespace Veltane::HUD
