#!/usr/bin/env bash
# The Windows stub under Wine: packages made with korvex-pack from
# korvex-sfx.exe, run in a fresh Wine prefix on a virtual X display, their
# real dialog and message boxes driven with xdotool.
#
#   bash tests/wine/run.sh [NATIVE_BUILD [WINDOWS_BUILD [SHOTS]]]
#
# NATIVE_BUILD holds korvex-pack (default build), WINDOWS_BUILD the stub and
# the test programs of tests/wine/helpers (default build-win32). Screenshots
# of the dialog and of a message box go to SHOTS when given (needs xwd and
# netpbm). Exit status 0 when every case passed.
set -uo pipefail
cd "$(dirname "$0")/../.."
native=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-win32}")
shots=${3:-}
pack=$native/korvex-pack
stub=$windows/korvex-sfx.exe
probe=$windows/wine-helpers/korvex-probe.exe
plant=$windows/wine-helpers/CTL3DV2.DLL
detach=$windows/wine-helpers/kxdetach.exe
for f in "$pack" "$stub" "$probe" "$plant" "$detach"; do
  [ -f "$f" ] || { echo "missing: $f" >&2; exit 2; }
done
# shellcheck source=tests/wine/wine_env.sh
. tests/wine/wine_env.sh
wine_env_work /tmp/korvex-wine.XXXXXX
wine_env_start

DIALOG='^Korvex Self-Extractor \['
BOX='^Korvex Self-Extractor$'
failures=0
current=""

fail() {
  echo "FAIL $current: $*"
  failures=$((failures + 1))
}

# The first visible window whose name matches, waited for up to 30 s.
window() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits until no visible window matches (up to 30 s).
gone() {
  for _ in $(seq 300); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# A visible window that matches other than the one given (up to 30 s).
another() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$2" | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# Keys to the window that matches, once it has the focus.
keys() {
  local w
  w=$(window "$1") || { fail "no window $1"; return 1; }
  xdotool windowfocus --sync "$w" 2>/dev/null
  shift
  xdotool "$@"
}

shot() {
  [ -n "$shots" ] || return 0
  local w
  w=$(window "$1") || return 0
  mkdir -p "$shots"
  sleep 0.5
  xwd -id "$w" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$2.png" 2>/dev/null
}

# Starts the package in its folder; finish waits for its exit status.
start() {
  rm -f "$work/status"
  (cd "$(dirname "$1")" && "$wine" "$(basename "$1")" >/dev/null 2>&1; echo $? >"$work/status") &
}

finish() {
  for _ in $(seq 300); do
    [ -s "$work/status" ] && { cat "$work/status"; return 0; }
    sleep 0.1
  done
  echo "still running"
}

expect_exit() {
  local status
  status=$(finish)
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

# A folder of two files: a.txt with a known date, sub/b.txt.
make_input() {
  mkdir -p "$1/sub"
  echo "new contents" >"$1/a.txt"
  touch -d '2001-02-03 04:05:06' "$1/a.txt"
  seq 1 20000 >"$1/sub/b.txt"
}

# On Windows NT and Wine, WIN.INI's [extensions] lives in the registry.
EXTENSIONS='HKCU\Software\Microsoft\Windows NT\CurrentVersion\Extensions'

# $1/pkg.exe, a package of make_input's files, with the probe copied to
# $1/archiver.exe and registered as the zip archiver; the probe logs to
# $1/probe.log.
archiver_package() {
  make_input "$1/in"
  cp "$probe" "$1/archiver.exe"
  "$pack" --stub "$stub" -o "$1/pkg.exe" "$1/in" || return 1
  "$wine" reg add "$EXTENSIONS" /v zip /d "$(winpath "$1/archiver.exe") ^.zip" /f >/dev/null 2>&1
  export KORVEX_PROBE_LOG
  KORVEX_PROBE_LOG=$(winpath "$1/probe.log")
}

forget_archiver() {
  "$wine" reg delete "$EXTENSIONS" /v zip /f >/dev/null 2>&1
}

# ---- Cases

case_unzip_typed_folder() {
  current="typing a folder and pressing Unzip"
  local dir=$work/unzip out=$work/unzip/out
  make_input "$dir/in"
  # Names reach the system as UTF-16, whatever the code pages hold.
  echo "unicode" >"$dir/in/Ünïcode €→日本.txt"
  "$pack" --stub "$stub" --folder 'C:\unused' -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  # A Windows package is a ZIP file to any unzip program as well.
  unzip -tq "$dir/pkg.exe" >/dev/null 2>&1 || fail "unzip -t refuses the package"
  start "$dir/pkg.exe"
  shot "$DIALOG" dialog
  # The folder field has the focus with its text selected: typing replaces it.
  keys "$DIALOG" type --delay 20 "$(winpath "$out")"
  keys "$DIALOG" key Return
  shot "$BOX" message-box
  keys "$BOX" key Return
  gone "$BOX"
  keys "$DIALOG" key Escape
  expect_exit 0
  cmp -s "$out/a.txt" "$dir/in/a.txt" || fail "a.txt differs or is missing"
  cmp -s "$out/sub/b.txt" "$dir/in/sub/b.txt" || fail "sub/b.txt differs or is missing"
  cmp -s "$out/Ünïcode €→日本.txt" "$dir/in/Ünïcode €→日本.txt" || fail "the Unicode name did not come through"
  local want got
  want=$(stat -c %Y "$dir/in/a.txt")
  got=$(stat -c %Y "$out/a.txt" 2>/dev/null || echo 0)
  [ $((got - want)) -le 2 ] && [ $((want - got)) -le 2 ] || fail "a.txt dated $got, expected $want"
}

case_overwrite_prompt() {
  current="answering the overwrite prompt"
  local dir=$work/overwrite out=$work/overwrite/out
  make_input "$dir/in"
  mkdir -p "$out"
  echo "old contents" >"$out/a.txt"
  "$pack" --stub "$stub" --folder "$(winpath "$out")" -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  # The first run says No to a.txt; the second finds both files there and
  # says Yes to each. Each run ends with the count of files unzipped.
  local answers box previous
  for answers in "n" "y y"; do
    start "$dir/pkg.exe"
    keys "$DIALOG" key Return
    previous=none
    for key in $answers Return; do
      box=$(another "$BOX" "$previous") || { fail "no box for $key"; break; }
      xdotool windowfocus --sync "$box" 2>/dev/null
      xdotool key "$key"
      previous=$box
    done
    gone "$BOX"
    keys "$DIALOG" key Escape
    expect_exit 0
    if [ "$answers" = n ]; then
      grep -q "old contents" "$out/a.txt" || fail "No replaced a.txt"
      cmp -s "$out/sub/b.txt" "$dir/in/sub/b.txt" || fail "sub/b.txt not unzipped after No"
    else
      cmp -s "$out/a.txt" "$dir/in/a.txt" || fail "Yes left a.txt as it was"
    fi
  done
}

case_help_and_about() {
  current="Help and About"
  local dir=$work/help
  make_input "$dir/in"
  "$pack" --stub "$stub" -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  start "$dir/pkg.exe"
  for mnemonic in alt+h alt+a; do
    keys "$DIALOG" key "$mnemonic"
    window "$BOX" >/dev/null || fail "$mnemonic showed no box"
    keys "$BOX" key Return
    gone "$BOX" || fail "the box of $mnemonic stayed"
  done
  keys "$DIALOG" key Escape
  expect_exit 0
}

case_intro_box() {
  current="the intro text"
  local dir=$work/intro
  make_input "$dir/in"
  "$pack" --stub "$stub" --intro "Read this first" -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  start "$dir/pkg.exe"
  window "$BOX" >/dev/null || fail "no intro box"
  [ -z "$(xdotool search --onlyvisible --name "$DIALOG" 2>/dev/null)" ] || fail "the dialog came before the intro box"
  keys "$BOX" key Return
  window "$DIALOG" >/dev/null || fail "no dialog after the intro box"
  keys "$DIALOG" key Escape
  expect_exit 0
}

case_run_archiver() {
  current="Run Korvex through WIN.INI's [extensions]"
  local dir=$work/archiver
  archiver_package "$dir" || { fail "pack"; return; }
  start "$dir/pkg.exe"
  keys "$DIALOG" key alt+k
  expect_exit 0
  for _ in $(seq 50); do [ -s "$dir/probe.log" ] && break; sleep 0.1; done
  grep -q 'pkg.exe' "$dir/probe.log" 2>/dev/null || fail "the archiver was not started with the package"
  forget_archiver
}

case_shift_run_archiver() {
  current="Shift held down on Run Korvex"
  local dir=$work/shift
  archiver_package "$dir" || { fail "pack"; return; }
  start "$dir/pkg.exe"
  # With Shift down the user asks for the notice, not the archiver.
  keys "$DIALOG" keydown shift key alt+k keyup shift
  window "$BOX" >/dev/null || fail "no notice"
  keys "$BOX" key Return
  gone "$BOX"
  keys "$DIALOG" key Escape
  expect_exit 0
  [ ! -e "$dir/probe.log" ] || fail "the archiver was started"
  forget_archiver
}

case_after_unzip_command() {
  current="the command run after unzipping"
  local dir=$work/after out=$work/after/out
  make_input "$dir/in"
  cp "$probe" "$dir/in/probe.exe"
  "$pack" --stub "$stub" --folder "$(winpath "$out")" --run "probe.exe after-unzip" -o "$dir/pkg.exe" "$dir/in" ||
    { fail "pack"; return; }
  export KORVEX_PROBE_LOG
  KORVEX_PROBE_LOG=$(winpath "$dir/probe.log")
  start "$dir/pkg.exe"
  keys "$DIALOG" key Return
  keys "$BOX" key Return
  expect_exit 0
  for _ in $(seq 50); do [ -s "$dir/probe.log" ] && break; sleep 0.1; done
  grep -q 'after-unzip' "$dir/probe.log" 2>/dev/null || fail "the command did not run"
  grep -qi "^$(winpath "$out" | sed 's/\\/\\\\/g')|" "$dir/probe.log" 2>/dev/null ||
    fail "the command did not run in the unzip folder: $(cat "$dir/probe.log" 2>/dev/null)"
}

case_command_not_found() {
  current="an after-unzip command that is not there"
  local dir=$work/missing out=$work/missing/out
  make_input "$dir/in"
  "$pack" --stub "$stub" --folder "$(winpath "$out")" --run "no-such-program.exe" -o "$dir/pkg.exe" "$dir/in" ||
    { fail "pack"; return; }
  start "$dir/pkg.exe"
  keys "$DIALOG" key Return
  # The count of files unzipped, then "Error 2 running command ...".
  local first
  first=$(window "$BOX") || { fail "no box"; return; }
  xdotool windowfocus --sync "$first" 2>/dev/null
  xdotool key Return
  local second
  second=$(another "$BOX" "$first") || { fail "no error box"; return; }
  shot "$BOX" error-box
  xdotool windowfocus --sync "$second" 2>/dev/null
  xdotool key Return
  expect_exit 1
}

case_planted_library() {
  current="a CTL3DV2.DLL beside the package"
  local dir=$work/planted
  make_input "$dir/in"
  "$pack" --stub "$stub" --3d -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  cp "$plant" "$dir/CTL3DV2.DLL"
  cp "$probe" "$dir/probe.exe"
  export KORVEX_PLANT_LOG
  KORVEX_PLANT_LOG=$(winpath "$dir/loaded")
  start "$dir/pkg.exe"
  keys "$DIALOG" key Escape
  expect_exit 0
  [ ! -e "$dir/loaded" ] || fail "the package loaded the planted library"
  # The library is real: a program that loads it the ordinary way does.
  (cd "$dir" && KORVEX_PROBE_LOG=$(winpath "$dir/probe.log") "$wine" probe.exe loadplant >/dev/null 2>&1)
  [ -e "$dir/loaded" ] || fail "the planted library does not load even the ordinary way: the case shows nothing"
}

case_abort_by_click() {
  current="aborting a run by a click"
  local dir=$work/abort out=$work/abort/out
  mkdir -p "$dir/in"
  # 300 MB of zeros: a small package, a run that takes a while.
  head -c 300000000 /dev/zero >"$dir/in/big.bin"
  "$pack" --stub "$stub" -1 --folder "$(winpath "$out")" -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  rm -rf "$dir/in"
  start "$dir/pkg.exe"
  local w
  w=$(window "$DIALOG") || { fail "no dialog"; return; }
  xdotool windowfocus --sync "$w" 2>/dev/null
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove $((X + 40)) $((Y + 40))
  # Unzip and the click go out together: the click waits in the queue for
  # the run's first look at it, however fast the run is.
  xdotool key Return click 1
  keys "$BOX" key y
  # A stopped run ends the dialog, and the program with it, with status 2.
  expect_exit 2
  local size
  size=$(stat -c %s "$out/big.bin" 2>/dev/null || echo 0)
  [ "$size" -lt 300000000 ] || fail "the run was not aborted: big.bin is complete"
}

# What Windows reads of a package before running it: the icon Explorer
# shows, the version on the Details tab, and the manifest: run as the user
# who starts it (no elevation for a setup*.exe), DPI aware, tested up to
# Windows 10 and 11.
case_resources() {
  current="a package's icon, version and manifest"
  local dir=$work/resources
  make_input "$dir/in"
  "$pack" --stub "$stub" -o "$dir/setup.exe" "$dir/in" || { fail "pack"; return; }
  cp "$probe" "$dir/probe.exe"
  (cd "$dir" && KORVEX_PROBE_LOG=$(winpath "$dir/log") "$wine" probe.exe resources "$(winpath "$dir/setup.exe")" \
    >/dev/null 2>&1)
  local want
  for want in '^icon 1$' '^version Korvex Self-Extractor [0-9]+\.[0-9]+\.[0-9]+$' 'level="asInvoker"' \
      '<dpiAware [^>]*>true</dpiAware>' '<dpiAwareness [^>]*>PerMonitorV2, System</dpiAwareness>' \
      'supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"'; do
    grep -Eq "$want" "$dir/log" 2>/dev/null || fail "no $want in: $(cat "$dir/log" 2>/dev/null)"
  done
  # And it runs as one.
  start "$dir/setup.exe"
  keys "$DIALOG" key Escape
  expect_exit 0
}

# The dialog at 100 % and 150 % scaling (Wine's LogPixels 96 and 144): laid
# out in dialog units of its font, it grows with the scale (on Windows the
# manifest, checked above, keeps it sharp instead of stretched); a Chinese
# folder name shows in the system's UI font. SHOTS gets both.
case_scaling() {
  current="the dialog at 100 % and 150 %"
  local dir=$work/scaling dpi w widths=()
  make_input "$dir/in"
  "$pack" --stub "$stub" --folder 'C:\下载\中文文件夹' -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  for dpi in 96 144; do
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    "$wineserver" -k 2>/dev/null
    start "$dir/pkg.exe"
    w=$(window "$DIALOG") || { fail "no dialog at $dpi"; return; }
    eval "$(xdotool getwindowgeometry --shell "$w")"
    widths+=("$WIDTH")
    shot "$DIALOG" "dialog-$dpi-dpi"
    keys "$DIALOG" key Escape
    expect_exit 0
  done
  "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
  # 150 % of the width, give or take the frame and rounding of dialog units.
  [ $((widths[1] * 100)) -ge $((widths[0] * 140)) ] && [ $((widths[1] * 100)) -le $((widths[0] * 160)) ] ||
    fail "the dialog is ${widths[0]} pixels wide at 96 dpi and ${widths[1]} at 144"
}

# Started as Explorer starts it (no console, no standard handles): --help
# shows its text in a box, and --target none that waits: it unzips and ends
# by itself.
case_no_console() {
  current="the command line without a console"
  local dir=$work/noconsole
  make_input "$dir/in"
  "$pack" --stub "$stub" -o "$dir/pkg.exe" "$dir/in" || { fail "pack"; return; }
  rm -f "$work/status"
  (cd "$dir" && "$wine" "$detach" pkg.exe --help >/dev/null 2>&1; echo $? >"$work/status") &
  window "$BOX" >/dev/null || fail "--help showed no box"
  shot "$BOX" help-box
  keys "$BOX" key Return
  expect_exit 0
  rm -f "$work/status"
  (cd "$dir" && "$wine" "$detach" pkg.exe --target "$(winpath "$dir/out")" >/dev/null 2>&1; echo $? >"$work/status") &
  expect_exit 0
  cmp -s "$dir/in/sub/b.txt" "$dir/out/sub/b.txt" || fail "--target did not unzip"
}

cases=(${KORVEX_WINE_CASES:-case_unzip_typed_folder case_overwrite_prompt case_help_and_about case_intro_box case_run_archiver case_shift_run_archiver
       case_after_unzip_command case_command_not_found case_planted_library case_abort_by_click case_resources case_scaling
       case_no_console})
for c in "${cases[@]}"; do
  before=$failures
  "$c"
  # A case that failed may leave its package running.
  "$wineserver" -k 2>/dev/null
  [ "$failures" = "$before" ] && echo "ok   $current"
done
echo "$failures failure(s) in ${#cases[@]} cases"
[ "$failures" = 0 ]
