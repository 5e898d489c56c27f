#pragma once
// The tests' reset of the weapon catalogue.

namespace Veltane::Weapons {

// Back to the empty catalogue.
void private_Reset();

}  // namespace Veltane::Weapons
