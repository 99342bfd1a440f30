#!/usr/bin/env bash
# Builds everything and runs every test.
#   BUILD_DIR    build folder (default: build)
#   CMAKE_EXTRA  further cmake options (the sanitizer build uses this)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build" ${CMAKE_EXTRA:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
# --no-tests=error: a build without GoogleTest has none, and that is a failure here.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
