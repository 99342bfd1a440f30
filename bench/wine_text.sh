#!/usr/bin/env bash
# The Windows stub under Wine next to the POSIX stub: one package of 100 MB
# of text (header files of /usr/include, repeated), unzipped by each.
#
#   bash bench/wine_text.sh [NATIVE_BUILD [WINDOWS_BUILD [ROUNDS]]]
#
# POSIX: the whole run, unattended through the script front-end. Windows:
# from the Unzip key press to the box that counts the files unzipped (Wine's
# own start-up left out), read by polling every 20 ms. Medians of ROUNDS
# (default 3), into a folder under /tmp. Prints figures; never fails on them.
set -uo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-win32}")
rounds=${3:-3}
# shellcheck source=tests/wine/wine_env.sh
. tests/wine/wine_env.sh
wine_env_work /tmp/korvex-winbench.XXXXXX

size=100000000
mkdir -p "$work/in"
while [ "$(stat -c %s "$work/in/text.txt" 2>/dev/null || echo 0)" -lt "$size" ]; do
  find /usr/include -name '*.h' -type f -print0 | xargs -0 cat >>"$work/in/text.txt"
done
truncate -s "$size" "$work/in/text.txt"
"$native/korvex-pack" --stub "$native/korvex-sfx" -o "$work/posix.pkg" "$work/in" >/dev/null || exit 1
"$native/korvex-pack" --stub "$windows/korvex-sfx.exe" -o "$work/windows.exe" "$work/in" >/dev/null || exit 1
rm -rf "$work/in"
echo "package: $(stat -c %s "$work/posix.pkg") bytes (POSIX stub), $(stat -c %s "$work/windows.exe") bytes (Windows stub)"

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

posix=()
for _ in $(seq "$rounds"); do
  rm -rf "$work/out"
  printf 'type 106 %s\nclick 1\n' "$work/out" >"$work/script"
  t0=$(now)
  (cd "$work" && KORVEX_SCRIPT=$work/script KORVEX_TRANSCRIPT=$work/transcript ./posix.pkg >/dev/null 2>&1)
  t1=$(now)
  posix+=("$(awk "BEGIN {print $t1 - $t0}")")
done

wine_env_start
DIALOG='^Korvex Self-Extractor \['
BOX='^Korvex Self-Extractor$'
win=()
for _ in $(seq "$rounds"); do
  rm -rf "$work/out"
  (cd "$work" && "$wine" windows.exe >/dev/null 2>&1) &
  pid=$!
  w=""
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "$DIALOG" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool type --delay 10 "$(winpath "$work/out")"
  t0=$(now)
  xdotool key Return
  b=""
  while [ -z "$b" ]; do
    b=$(xdotool search --onlyvisible --name "$BOX" 2>/dev/null | head -1)
    [ -z "$b" ] && sleep 0.02
  done
  t1=$(now)
  win+=("$(awk "BEGIN {print $t1 - $t0}")")
  xdotool windowfocus --sync "$b" 2>/dev/null
  xdotool key Return
  sleep 0.3
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key Escape
  wait "$pid"
done

p=$(printf '%s\n' "${posix[@]}" | median)
m=$(printf '%s\n' "${win[@]}" | median)
awk -v p="$p" -v m="$m" 'BEGIN {
  printf "POSIX stub (script front-end, whole run): %.2f s, %.0f MB/s\n", p, 100 / p
  printf "Windows stub under Wine (Unzip to the count box): %.2f s, %.0f MB/s\n", m, 100 / m
}'
