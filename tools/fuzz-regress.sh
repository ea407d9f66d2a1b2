#!/usr/bin/env bash
# Runs every fuzz target once over its saved corpus (fuzz/corpus/<target>), so that an input that
# once found a fault, or reached a corner of a reader, is tried again on every change. The
# targets are built inside the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer,
# clang); only their own files get the fuzzer's instrumentation. This does not fuzz: see
# docs/RELIABILITY.md for a fuzzing run.
#   tools/fuzz-regress.sh [build folder, default build-asan]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}

echo "== fuzz corpora"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIMTAL_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DBRIMTAL_BUILD_BENCHMARKS=OFF -DBRIMTAL_FUZZ=ON >/dev/null
if ! cmake --build "$build" -j2 --target fuzz_targets >"$build/fuzz-build.log" 2>&1; then
  tail -n 40 "$build/fuzz-build.log"
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ok=0
failed=0
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  inputs=$(find "$corpus" -type f | wc -l)
  start=$(date +%s%N)
  if "$build/fuzz/$target" -runs=0 -timeout=25 "$corpus" >"$log" 2>&1; then
    ms=$((($(date +%s%N) - start) / 1000000))
    printf '%-18s %5d inputs  %3d.%01d s  ok\n' "$target" "$inputs" $((ms / 1000)) $((ms % 1000 / 100))
    ok=$((ok + 1))
  else
    printf '%-18s %5d inputs  FAILED\n' "$target" "$inputs"
    tail -n 60 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz corpora: $ok targets ran clean, $failed did not"
[ "$failed" -eq 0 ]
