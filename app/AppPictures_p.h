#pragma once
// The tests' reset of the application's picture cache.

namespace AppPictures {

// Forgets every cached picture.
void private_ResetCache();

}  // namespace AppPictures
