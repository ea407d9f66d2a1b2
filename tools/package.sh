#!/usr/bin/env bash
# Builds the Debian package brimtal_<version>_<arch>.deb from an optimised build in build/ (or
# the build folder given) and prints its path. Install it with
#   sudo apt-get install ./build/brimtal_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build="${1:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target brimtal_package_content
rm -f "$build"/brimtal_*.deb
if ! (cd "$build" && cpack -G DEB >cpack.log 2>&1); then
  cat "$build/cpack.log" >&2
  exit 1
fi
ls "$PWD/$build"/brimtal_*.deb
