#!/usr/bin/env bash
# Configures (once) and builds the tree in ./build: the targets named on the
# command line (with everything they depend on), or every target without any.
set -euo pipefail
cd "$(dirname "$0")/.."
# Line tables only (-g1): call stacks in a debugger or a crash report still
# name files and lines, and a file compiles in about a quarter less time than with
# full debug information.
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
fi
if (($# > 0)); then
  cmake --build build --target "$@"
else
  cmake --build build
fi
