#!/usr/bin/env bash
# Configures the source tree as if GoogleTest were not installed; the note
# must say the tests are skipped, and the stub and korvex-pack must be there
# to build. Arguments: source folder, a build folder to use.
set -euo pipefail
source=$1 build=$2
rm -rf "$build"
log=$(cmake -S "$source" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1) || {
  echo "$log"; echo "configure failed"; exit 1; }
grep -q "GoogleTest not found: building the stub and korvex-pack, the tests are skipped" <<<"$log" || {
  echo "$log"; echo "no note that the tests are skipped"; exit 1; }
targets=$(cmake --build "$build" --target help)
for t in korvex-sfx korvex-pack; do
  grep -qw -- "$t" <<<"$targets" || { echo "no target $t"; exit 1; }
done
if grep -qw e2e_tests <<<"$targets"; then echo "test programs configured without GoogleTest"; exit 1; fi
rm -rf "$build"
echo "configured without GoogleTest: korvex-sfx and korvex-pack, no tests"
