#!/usr/bin/env bash
# A Windows package started under DOS (DOSBox, no window): it prints the
# two-line notice of a self-extracting ZIP file and ends with exit code 0.
#
#   bash tests/dos/run.sh [NATIVE_BUILD [WINDOWS_BUILD]]
set -uo pipefail
cd "$(dirname "$0")/../.."
native=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-win32}")
work=$(mktemp -d /tmp/korvex-dos.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in" "$work/c"
echo "hello" >"$work/in/a.txt"
"$native/korvex-pack" --stub "$windows/korvex-sfx.exe" -o "$work/c/pkg.exe" "$work/in" || exit 1

# DOSBox opens a redirection's file even when the IF before it is false: the
# exit code is 0 when zero.txt has its word.
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -noconsole \
  -c "mount c $work/c" -c "c:" -c "pkg.exe > out.txt" \
  -c "if not errorlevel 1 echo zero > zero.txt" \
  -c "exit" >"$work/dosbox.log" 2>&1

printf 'This is a Windows self-extracting ZIP file.  You can run it from\r\nWindows or unzip it with a utility like Korvex or PKUNZIP.' >"$work/expected"
status=0
if ! cmp -s "$work/expected" "$work/c/OUT.TXT"; then
  echo "FAIL the DOS notice: got"
  od -c "$work/c/OUT.TXT" 2>/dev/null | head -12
  status=1
fi
if ! grep -q zero "$work/c/ZERO.TXT" 2>/dev/null; then
  echo "FAIL the DOS exit code is not 0"
  status=1
fi
[ "$status" = 0 ] && echo "ok   the DOS notice and exit code 0"
exit "$status"
