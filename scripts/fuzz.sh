#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build-fuzz) and runs each
# from a copy of its seed corpus for a bounded time. Fails on the first crash,
# hang (a unit over 10 s) or sanitizer report, after printing libFuzzer's
# report of it (with the input, Base64, when small).
#   FUZZ_SECONDS    time per target (default 60)
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DKORVEX_FUZZ=ON -DKORVEX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_decoder fuzz_walk fuzz_zip_reader
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in decoder walk zip_reader; do
  mkdir -p "$work/$target" "$work/scratch"
  cp fuzz/corpus/$target/* "$work/$target/"
  echo "fuzz_$target: ${seconds} s"
  if ! (cd "$work" && TMPDIR="$work/scratch" "$root/$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
          -timeout=10 -print_final_stats=1 -artifact_prefix="$work/" "$work/$target" 2>"$work/$target.log"); then
    tail -n 60 "$work/$target.log"
    echo "fuzz_$target failed; keep its input in fuzz/crashes/$target once fixed"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb" "$work/$target.log"
done
