#pragma once
// The tests' reset of the level catalogue.

namespace Veltane::Levels {

// Back to the empty catalogue.
void private_Reset();

}  // namespace Veltane::Levels
