#!/usr/bin/env bash
# The graph of the stub's libraries, one a folder: each library and the
# libraries it links, then the layers in order from the top. Fails when the
# graph has a cycle. Reads the build folder's configuration (BUILD_DIR,
# default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
mkdir -p "$build/graph"
cmake --graphviz="$build/graph/libraries.dot" "$build" >/dev/null
edges=$(grep -ohE '// korvex_[a-z_]+ -> korvex_[a-z_]+' "$build/graph/libraries.dot" | sed 's#^// ##' | sort -u)
echo "$edges"
echo "from the top (tsort fails on a cycle):"
sed 's/ -> / /' <<< "$edges" | tsort | tr '\n' ' '
echo
