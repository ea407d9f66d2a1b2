#!/usr/bin/env bash
# Installs what is missing and builds. With a display, starts brimtal on the simulated bench
# with the example bench's equipment file (arguments given replace that file). Without one, runs
# the main job headless: brimtal-run demo calibrates the example CDN on the simulated bench,
# plays the example IEC 61000-4-6 test back against that calibration, and writes every file and
# both PDF reports into build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target brimtal interp brimtal-run
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ "$#" -eq 0 ]; then
    set -- "/e:$PWD/examples/bench/bench.eqp"
  fi
  exec build/apps/brimtal/brimtal "$@"
fi
echo "No display: running the main job headless (brimtal-run demo) into $PWD/build/demo"
build/apps/brimtal-run/brimtal-run demo "$PWD/build/demo"
echo "Files written to $PWD/build/demo:"
ls -1 "$PWD/build/demo"
