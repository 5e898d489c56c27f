/*
 * Answers each question from os-release first and asks uname only when that gives an empty string.
 */
#include "framework/SystemInformation.h"

#include <sys/utsname.h>

#include <fstream>
#include <string_view>

namespace fw::SystemInformation {

namespace {

// KEY=value or KEY="value" from the first os-release file that names it.
std::string OsRelease(std::string_view key) {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      // The size test guarantees there is a character after the key to look at. With key NAME,
      // "PRETTY_NAME=x" fails the comparison and "NAMES=x" fails the test for "=".
      if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') continue;
      std::string value = line.substr(key.size() + 1);
      // Only a matching pair of quotes is stripped: "12" in quotes has size 4 and yields the 2
      // characters from position 1.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

}  // namespace

std::string OSName() {
  std::string name = OsRelease("NAME");
  if (!name.empty()) return name;
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string OSVersionString() {
  std::string version = OsRelease("VERSION_ID");
  if (!version.empty()) return version;
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.release) : std::string();
}

}  // namespace fw::SystemInformation
