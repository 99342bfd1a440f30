#!/usr/bin/env bash
# The end-to-end suite (tests/e2e) against the Windows stub: the same cases,
# each package made from korvex-sfx.exe and run under Wine, its script
# driving the real dialog and message boxes, in a fresh Wine prefix on a
# virtual X display.
#
#   bash tests/wine/e2e.sh [NATIVE_BUILD [WINDOWS_BUILD]]
#
# NATIVE_BUILD holds korvex-pack and the suite (default build), WINDOWS_BUILD
# the stub and the Windows build of kxrec (default build-win32). Exit status
# 0 when every case passed.
set -uo pipefail
cd "$(dirname "$0")/../.."
native=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-win32}")
suite=$native/tests/e2e_tests
for f in "$suite" "$windows/korvex-sfx.exe" "$windows/wine-helpers/kxrec.exe"; do
  [ -f "$f" ] || { echo "missing: $f" >&2; exit 2; }
done
# shellcheck source=tests/wine/wine_env.sh
. tests/wine/wine_env.sh
wine_env_work /tmp/korvex-wine-e2e.XXXXXX
wine_env_start

# The folder a package offers when its settings name none: Wine's TEMP.
temp=$("$wine" cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r\n')
# A case that hangs would hold the suite forever: ten minutes is far more
# than the whole suite takes.
KORVEX_E2E_WINDOWS=$windows KORVEX_E2E_WINE=$wine KORVEX_E2E_WINDOWS_TEMP=$temp \
  timeout 600 "$suite" --gtest_filter="${KORVEX_E2E_FILTER:-E2eTest.*}" --gtest_brief=1
