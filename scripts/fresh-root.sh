#!/usr/bin/env bash
# A newcomer's first hour, replayed: a fresh Debian root (debootstrap) gets
# this tree's committed files, as a clone would, and then only what README
# says to type: the install line for building and using, the demo, the
# install line for the tests, the test command. Every line it types, and the
# result of each, is logged with the time taken. Not part of CI's test run:
# it downloads a Debian system and takes a good while.
#
# Run as root on Debian:  bash scripts/fresh-root.sh [ROOT]
#   ROOT     where to make the Debian root (default /var/tmp/korvex-fresh-root);
#            an existing root made by this script is reused for the system
#   MIRROR   Debian mirror (default: the first URIs of apt's sources)
#   SUITE    Debian release (default bookworm)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-/var/tmp/korvex-fresh-root}
suite=${SUITE:-bookworm}
mirror=${MIRROR:-$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)}
mirror=${mirror:-http://deb.debian.org/debian}

log() { printf '%s fresh-root: %s\n' "$(date -u +%H:%M:%S)" "$*"; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: run as root (debootstrap, chroot)" >&2; exit 2; }

# What README says to type, read from its Commands section.
mapfile -t installs < <(sed -n '/^## Commands/,/^## /s/^    \(apt-get install .*\)$/\1/p' README.md)
[ "${#installs[@]}" -eq 2 ] || { echo "README's Commands have ${#installs[@]} apt-get install lines, not 2" >&2; exit 1; }
for command in "bash scripts/demo.sh" "bash scripts/test.sh"; do
  grep -qxF "    $command" README.md || { echo "README does not say to type: $command" >&2; exit 1; }
done

if [ ! -e "$root/.korvex-fresh-root" ]; then
  log "debootstrap --variant=minbase $suite $root $mirror"
  start=$SECONDS
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; exit 1; }
  touch "$root/.korvex-fresh-root"
  log "debootstrap done in $((SECONDS - start)) s"
fi

mounted=()
cleanup() {
  local m
  for ((m = ${#mounted[@]} - 1; m >= 0; m--)); do umount -l "${mounted[m]}" || true; done
}
trap cleanup EXIT
for m in proc sys dev dev/pts; do
  mountpoint -q "$root/$m" && continue
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The tree as a clone has it: committed files only, no build folder.
src=/root/korvex
rm -rf "${root:?}$src"
mkdir -p "$root$src"
git archive HEAD | tar -x -C "$root$src"
log "sources: $(git rev-parse --short HEAD) in $src"

# One typed line, run in the root as root in the source folder; its output
# goes to LOG (ROOT.NAME.log), whose last lines are shown.
typed() {
  local name=$1 line=$2 start=$SECONDS status=0
  log "typed: $line"
  chroot "$root" /usr/bin/env -i HOME=/root TERM=xterm LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive \
    /bin/bash -c "cd $src && $line" >"$root.$name.log" 2>&1 || status=$?
  tail -3 "$root.$name.log" | sed 's/^/  | /'
  log "exit status $status after $((SECONDS - start)) s"
  return "$status"
}

chroot "$root" apt-get update -qq
typed install-use "${installs[0]} -y -q"

# The demo in a terminal (script(1) gives it one): Enter answers the intro
# box, presses Unzip, then Close. The keys wait for the package to be made.
rm -rf "$root/tmp/korvex-hello"
keys() {
  while [ ! -e "$root$src/build/hello-package" ]; do sleep 2; done
  for _ in 1 2 3 4; do sleep 4; printf '\r'; done
  sleep 20
}
demo_start=$SECONDS
log "typed: bash scripts/demo.sh (in a terminal; Enter for the intro, Unzip, Close)"
status=0
keys | chroot "$root" /usr/bin/env -i HOME=/root TERM=xterm LANG=C.UTF-8 \
  PATH=/usr/local/bin:/usr/bin:/bin /usr/bin/script -qefc "cd $src && bash scripts/demo.sh" /dev/null \
  >"$root.demo.log" 2>&1 || status=$?
log "exit status $status after $((SECONDS - demo_start)) s"
grep -a "GoogleTest not found" "$root.demo.log" | sed 's/^/  /' || true
grep -a "^made " "$root.demo.log" | sed 's/^/  /' || true
log "unzipped: $(cd "$root/tmp/korvex-hello" 2>/dev/null && find . -type f | sort | tr '\n' ' ')"
[ "$status" -eq 0 ] && [ -d "$root/tmp/korvex-hello" ] || { tail -20 "$root.demo.log"; echo "the demo failed"; exit 1; }

typed install-tests "${installs[1]} -y -q"
# The build folder of the demo is reused, as a user's would be.
typed test "bash scripts/test.sh"
