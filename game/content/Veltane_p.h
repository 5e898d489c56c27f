#pragma once
// The tests' reset of the content caches.

namespace Veltane {

// Forgets every cached picture and sound and the interface pictures, so
// that a fresh resources folder is read anew.
void private_ResetCaches();

}  // namespace Veltane
