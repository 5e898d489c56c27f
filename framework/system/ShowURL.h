#pragma once
// Opens an address with the system's default handler (browser, mail
// program). Only http, https and mailto addresses are opened; anything else
// is refused (false), so no text can start a program or open a local file.

#include <functional>
#include <string>

namespace fw {

bool ShowURL(const std::string& address);

// Tests catch the addresses instead of opening them (empty restores).
void SetURLOpener(std::function<void(const std::string&)> opener);

}  // namespace fw
