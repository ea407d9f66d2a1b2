#!/usr/bin/env bash
# Fuzzes the file readers: builds the fuzz targets with the program's code instrumented for
# coverage (clang, AddressSanitizer, UndefinedBehaviorSanitizer; folder build-fuzz), runs each
# named target (all when none is named) for the given seconds, one after another, starting from
# its saved corpus, then adds to fuzz/corpus/<target> only those new inputs that reach code the
# corpus did not (-merge=1 -use_counters=0), so that it stays small. A finding is left as
# crash-*, leak-*, timeout-* or oom-* in build-fuzz/findings/<target>.
#   tools/fuzz-run.sh [seconds, default 180] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true

echo "== building the fuzz targets in build-fuzz"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIMTAL_FUZZ=ON -DBRIMTAL_BUILD_UI=OFF -DBRIMTAL_BUILD_BENCHMARKS=OFF >/dev/null
if ! cmake --build build-fuzz -j2 --target fuzz_targets >build-fuzz/fuzz-build.log 2>&1; then
  tail -n 40 build-fuzz/fuzz-build.log
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi
for target in "${targets[@]}"; do
  work=build-fuzz/work/$target
  findings=build-fuzz/findings/$target
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  status=0
  "build-fuzz/fuzz/$target" "${options[@]}" -max_total_time="$seconds" "$work" \
    "fuzz/corpus/$target" >"build-fuzz/findings/$target.log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/findings/$target.log")
  echo "$target: ${runs:-?} runs in ${seconds} s, exit $status, findings: $(ls "$findings" | wc -l)"
  # Only inputs that reach new code (hit counts aside), so that the corpus stays small.
  "build-fuzz/fuzz/$target" -merge=1 -use_counters=0 "fuzz/corpus/$target" "$work" >/dev/null 2>&1
  echo "  corpus: $(find "fuzz/corpus/$target" -type f | wc -l) files"
  rm -rf "$work"
done
