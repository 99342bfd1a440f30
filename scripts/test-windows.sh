#!/usr/bin/env bash
# Builds the Windows stub with mingw-w64, 64-bit and 32-bit, and runs its
# tests on each: the real dialog under Wine (tests/wine: driven by xdotool,
# then the end-to-end suite through the script front-end) and the DOS notice
# in DOSBox (tests/dos). Needs the native build first (scripts/test.sh): its
# tools build the stub and its korvex-pack makes the packages. The 32-bit
# stub needs Wine's 32-bit half (wine32:i386).
#   BUILD_DIR        the native build (default: build)
#   WIN_BUILD_DIR    the 64-bit Windows build (default: build-win32)
#   WIN32_BUILD_DIR  the 32-bit Windows build (default: build-win32-x86)
#   SHOTS            a folder for screenshots of the dialog and a message box
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
status=0
# The builds and their toolchains; screenshots are taken of the 64-bit stub.
for target in "${WIN_BUILD_DIR:-build-win32}:cmake/mingw-w64.cmake:${SHOTS:-}" \
              "${WIN32_BUILD_DIR:-build-win32-x86}:cmake/mingw-w64-i686.cmake:"; do
  IFS=: read -r win toolchain shots <<<"$target"
  start=$SECONDS
  echo "== $win ($toolchain)"
  cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKORVEX_NATIVE_TOOLS="$(realpath "$build")/tools" >/dev/null
  cmake --build "$win" -j"$(nproc)"
  bash tests/wine/run.sh "$build" "$win" "$shots" || status=1
  bash tests/wine/e2e.sh "$build" "$win" || status=1
  bash tests/dos/run.sh "$build" "$win" || status=1
  echo "== $win: $((SECONDS - start)) s"
done
exit "$status"
