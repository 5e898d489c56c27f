#pragma once
// The running system's name and version as people know them ("Debian
// GNU/Linux", "12"), from the distribution's os-release file, else the
// kernel's name and release.

#include <string>

namespace fw::SystemInformation {

[[nodiscard]] std::string OSName();
[[nodiscard]] std::string OSVersionString();

}  // namespace fw::SystemInformation
