#pragma once
// The tests' reset of the power-up catalogue.

namespace Veltane::Powerups {

// Back to the empty catalogue.
void private_Reset();

}  // namespace Veltane::Powerups
