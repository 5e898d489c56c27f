#!/usr/bin/env bash
# Builds the Debian package from the build in ./build (made first when
# missing) and checks it with lintian: any error fails the script, warnings
# and notes are printed. Usage: tools/build-deb.sh [BUILD_DIR]
# Needs cpack (with cmake), dpkg-shlibdeps (dpkg-dev) and lintian
# ("apt-get install lintian").
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [[ ! -f "$build/CPackConfig.cmake" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
fi
cmake --build "$build" --target veltane veltane-display-guardian veltane_content veltane_doc
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/package" >/dev/null)
deb=$(ls "$out"/*.deb)
echo "Package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (apt-get install lintian)" >&2
  exit 2
fi
# Errors fail the run; everything else is shown.
set +e
lintian --info --display-info --allow-root "$deb" | tee "$out/lintian.txt"
set -e
if grep -q '^E: ' "$out/lintian.txt"; then
  echo "lintian reports errors" >&2
  exit 1
fi
echo "lintian: no errors"
