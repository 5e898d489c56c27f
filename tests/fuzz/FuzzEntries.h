#pragma once
// The program's loaders of outside input, each as one entry that takes any
// bytes: the fuzz targets (built with -DVELTANE_FUZZ=ON) and the corpus
// replay test call the same entries, so an input once found stays mended.
//
// An entry returns for any input its loader refuses with the program's own
// errors; a crash, a hang, another exception or a broken promise (a
// property list that does not write out the same twice) is a finding.

#include <string_view>
#include <vector>

namespace veltanefuzz {

struct Entry {
  // The target's name and its corpus folder's: "levels", "plist", ...
  const char* name;
  void (*run)(std::string_view input);
};

[[nodiscard]] const std::vector<Entry>& Entries();
[[nodiscard]] const Entry* Find(std::string_view name);

// Once per process, before the first entry runs: a resources folder of
// the shipped scripts in a temporary folder of its own, the silent audio
// driver, and (when none runs yet) an application object without a display.
void Prepare(int& argc, char** argv);

}  // namespace veltanefuzz
