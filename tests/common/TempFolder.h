#pragma once
// A folder of the test's own: made new (mode 0700, a free name after the
// prefix) in /tmp, in the test process's own home or on a second file
// system, and removed with all it holds when the object goes, however the
// test ends (an assertion that returns early included). Every test that needs
// a scratch folder takes one.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace veltanetest {

class TempFolder final {
 public:
  enum class Place {
    Tmp,   // /tmp
    Home,  // $HOME, the test process's own (see TestMain): the file system of the user's folders
    // The shared-memory tmpfs, for a test of what changes when a file
    // crosses file systems (a move that cannot be a rename). Not every
    // machine has it, and on some /tmp or the home is that file system as
    // well: see Available, and compare the file systems where it matters.
    OtherFileSystem,
  };
  explicit TempFolder(std::string_view prefix = "veltane-test", Place place = Place::Tmp) {
    std::string pattern = Parent(place) + "/" + std::string(prefix) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a test folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
  }
  // Whether a folder can be made there.
  [[nodiscard]] static bool Available(Place place) {
    std::error_code ec;
    return std::filesystem::is_directory(Parent(place), ec);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }
  [[nodiscard]] std::string String() const { return path_.string(); }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  static std::string Parent(Place place) {
    const char* home = std::getenv("HOME");
    switch (place) {
      case Place::Home:
        if (home && *home) return home;
        break;
      case Place::OtherFileSystem:
        return "/dev/shm";
      case Place::Tmp:
        break;
    }
    return "/tmp";
  }

  std::filesystem::path path_;
};

}  // namespace veltanetest
