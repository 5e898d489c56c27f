#pragma once
// The tests' reset of the bug catalogue.

namespace Veltane::Bugs {

// Forgets every kind and the script's date, as before the first load.
void private_Reset();

}  // namespace Veltane::Bugs
