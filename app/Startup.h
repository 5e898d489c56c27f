#pragma once
// The shared start-up sequence.

namespace Startup {

// Fills the hooks of every window and service this build holds.
void RegisterServices();

}  // namespace Startup
