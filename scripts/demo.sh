#!/usr/bin/env bash
# The main job: builds the stub and korvex-pack (nothing else), packs the
# bundled example folder and runs the package. In a terminal the dialog
# appears; press Enter to unzip.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
# korvex-pack depends on the stub, so this builds both and nothing more.
cmake --build "$build" -j"$(nproc)" --target korvex-pack
package="$build/hello-package"
"$build/korvex-pack" --folder "${TMPDIR:-/tmp}/korvex-hello" \
  --intro "This package holds the Korvex example folder." \
  -o "$package" examples/hello
echo "made $package"
exec "$package"
