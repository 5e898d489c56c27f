#pragma once
// The choice of the configuration folder, apart from the process's
// environment so that every case can be tried.

#include <string>

namespace fw::detail {

// $XDG_CONFIG_HOME, else HOME's .config, else the password entry's home's
// .config, else $XDG_RUNTIME_DIR's "config"; only absolute paths count.
// Empty when none is there: never a shared folder.
[[nodiscard]] std::string ConfigHomeFrom(const char* xdgConfigHome, const char* home, const char* passwdHome,
                                         const char* runtimeDir);

}  // namespace fw::detail
