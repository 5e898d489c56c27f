// One libFuzzer target: the entry named by VELTANE_FUZZ_ENTRY.

#include "FuzzEntries.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

const veltanefuzz::Entry* gEntry = nullptr;

}  // namespace

// The system's font configuration keeps what it read for the life of the
// process and frees none of it at exit; every other leak is a finding.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  gEntry = veltanefuzz::Find(VELTANE_FUZZ_ENTRY);
  if (!gEntry) {
    std::fprintf(stderr, "no fuzz entry named %s\n", VELTANE_FUZZ_ENTRY);
    std::abort();
  }
  veltanefuzz::Prepare(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gEntry->run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
