#!/bin/sh
# The loader and C library of Debian 11 (glibc 2.31: older than 2.35, the
# first glibc with a built-in C.UTF-8 locale), fetched once into the folder
# given. Prints a folder that holds those two files and nothing else, where
# a program looks for them: lib64/ld-linux-x86-64.so.2 and
# lib/x86_64-linux-gnu/libc.so.6. Fails with the reason on standard error.
#
# The package comes from the Debian archive this machine's apt already uses,
# through a sources list, package lists and cache of its own: the machine's
# apt settings and state are left as they are.
set -eu
cache=$1
unpacked=$cache/libc6
root=$cache/root
if [ -e "$root/lib/x86_64-linux-gnu/libc.so.6" ]; then
  echo "$root"
  exit 0
fi
[ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] || { echo "not an amd64 Debian machine" >&2; exit 1; }
keyring=/usr/share/keyrings/debian-archive-bullseye-stable.gpg
[ -r "$keyring" ] || { echo "no Debian 11 archive key ($keyring)" >&2; exit 1; }
# The archive of the machine's own release (a suite without a dash: not its
# updates or security suite).
archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
          awk '$2 !~ /-/ { print $1; exit }')
[ -n "$archive" ] || { echo "apt names no Debian archive" >&2; exit 1; }

work=$cache/apt
rm -rf "$work" "$unpacked" "$root"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/deb"
echo "deb [signed-by=$keyring] $archive bullseye main" > "$work/sources.list"
set -- -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
  -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Dir::State::status=/dev/null \
  -o APT::Sandbox::User=root
apt-get "$@" update > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
(cd "$work/deb" && apt-get "$@" download libc6) >> "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
dpkg-deb -x "$work"/deb/libc6_*.deb "$unpacked"
# The package's names are links (the loader's an absolute one): the files.
libs=$unpacked/lib/x86_64-linux-gnu
mkdir -p "$root.part/lib64" "$root.part/lib/x86_64-linux-gnu"
cp "$libs/$(basename "$(readlink "$unpacked/lib64/ld-linux-x86-64.so.2")")" "$root.part/lib64/ld-linux-x86-64.so.2"
cp -L "$libs/libc.so.6" "$root.part/lib/x86_64-linux-gnu/libc.so.6"
rm -rf "$work" "$unpacked"
mv "$root.part" "$root"
echo "$root"
