#pragma once
// The tests' reset of the interface pictures.

namespace Veltane::Images {

// Empties the six slots.
void private_Reset();

}  // namespace Veltane::Images
