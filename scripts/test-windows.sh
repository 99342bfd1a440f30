#!/usr/bin/env bash
# Builds the Windows stub with mingw-w64 and runs its tests: the real dialog
# under Wine (tests/wine: driven by xdotool, then the end-to-end suite
# through the script front-end) and the DOS notice in DOSBox (tests/dos). Needs the
# native build first (scripts/test.sh): its tools build the stub and its
# korvex-pack makes the packages.
#   BUILD_DIR        the native build (default: build)
#   WIN_BUILD_DIR    the Windows build (default: build-win32)
#   SHOTS            a folder for screenshots of the dialog and a message box
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
win=${WIN_BUILD_DIR:-build-win32}
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DKORVEX_NATIVE_TOOLS="$(realpath "$build")/tools" >/dev/null
cmake --build "$win" -j"$(nproc)"
status=0
bash tests/wine/run.sh "$build" "$win" "${SHOTS:-}" || status=1
bash tests/wine/e2e.sh "$build" "$win" || status=1
bash tests/dos/run.sh "$build" "$win" || status=1
exit "$status"
