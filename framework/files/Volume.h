#pragma once
// The file-system volume that holds a path: its free space for the user and
// its name as the desktop shows it. Tests put a provider of their own in
// place of the system's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fw::Volume {

struct Space {
  // Bytes the user may still write (signed, as the framework counts them).
  int64_t FreeBytes = 0;
  // The volume's label, else its mount point.
  std::string DisplayName;
};

// The volume of the path, or of its nearest existing folder; none when
// nothing along the path exists or the system cannot say.
[[nodiscard]] std::optional<Space> SpaceFor(const std::string& path);

// Replaces the system's answer (empty restores it).
using Provider = std::function<std::optional<Space>(const std::string& path)>;
void SetProvider(Provider provider);

}  // namespace fw::Volume
