#!/usr/bin/env bash
# The Windows stub under Wine next to the POSIX stub: one package of 100 MB
# of text (header files of /usr/include, repeated), unzipped by each.
#
#   bash bench/wine_text.sh [NATIVE_BUILD [WINDOWS_BUILD [ROUNDS]]]
#
# POSIX: the whole run, unattended through the script front-end. Windows:
# from the Unzip key press to the box that counts the files unzipped (Wine's
# own start-up left out), read by polling every 20 ms. Then, with perf,
# each stub's processor time (task clock) of an unattended run through the
# script front-end, net of a run of a one-file package (start-up, the
# dialog and Wine's own loading); the Wine server's time is not in it.
# Medians of ROUNDS (default 3), into a folder under /tmp. Prints figures;
# never fails on them.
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
mkdir -p "$work/one"
echo one >"$work/one/one.txt"
"$native/korvex-pack" --stub "$native/korvex-sfx" -o "$work/one.pkg" "$work/one" >/dev/null || exit 1
"$native/korvex-pack" --stub "$windows/korvex-sfx.exe" -o "$work/one.exe" "$work/one" >/dev/null || exit 1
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

# Processor time in ms of an unattended run of package $2, by the POSIX
# stub ($1 = posix) or under Wine ($1 = wine).
task_clock() {
  rm -rf "$work/out"
  local script=$work/script transcript=$work/transcript out=$work/out run=("./$2")
  if [ "$1" = wine ]; then
    script=$(winpath "$script") transcript=$(winpath "$transcript") out=$(winpath "$out") run=("$wine" "./$2")
  fi
  printf 'type 106 %s\nclick 1\n' "$out" >"$work/script"
  (cd "$work" && KORVEX_SCRIPT=$script KORVEX_TRANSCRIPT=$transcript \
    perf stat -x, -e task-clock -o "$work/stat" "${run[@]}" >/dev/null 2>&1)
  awk -F, '/task-clock/ {printf "%.0f\n", $1}' "$work/stat"
}
cpu=""
if command -v perf >/dev/null; then
  declare -A clock
  runs=("posix posix.pkg" "posix one.pkg" "wine windows.exe" "wine one.exe")
  for _ in $(seq "$rounds"); do
    for run in "${runs[@]}"; do
      # shellcheck disable=SC2086
      clock[$run]+="$(task_clock $run) "
    done
  done
  for run in "${runs[@]}"; do
    # shellcheck disable=SC2086
    cpu+="$(printf '%s\n' ${clock[$run]} | median) "
  done
fi

p=$(printf '%s\n' "${posix[@]}" | median)
m=$(printf '%s\n' "${win[@]}" | median)
awk -v p="$p" -v m="$m" 'BEGIN {
  printf "POSIX stub (script front-end, whole run): %.2f s, %.0f MB/s\n", p, 100 / p
  printf "Windows stub under Wine (Unzip to the count box): %.2f s, %.0f MB/s\n", m, 100 / m
}'
[ -n "$cpu" ] && awk -v c="$cpu" 'BEGIN {
  split(c, v, " ")
  printf "processor time, net of a one-file package: POSIX stub %d ms (%d - %d), Windows stub under Wine %d ms (%d - %d), %.2f times\n",
         v[1] - v[2], v[1], v[2], v[3] - v[4], v[3], v[4], (v[3] - v[4]) / (v[1] - v[2])
}'
