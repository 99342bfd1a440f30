#!/usr/bin/env python3
"""Damaged packages through the shipped stub: mutants of a package's stub
region and of its archive (a bit flipped, a byte changed, the file cut short,
bytes inserted), each run unzipping through the script front-end. Prints how
each kind of mutant ended: exit statuses, ends by a signal, runs over the
time limit, and how many of them the self-check ran in.

Whether the self-check ran is told by a shim preloaded into each run, which
notes the package's first read of its own first bytes (the check reads the
region from offset 0 before anything else of the file). A mutant whose
damage stops it before that (the loader refusing the file, code of the start
damaged) counts as one the check did not run in.

    nice -n 10 python3 scripts/damaged_packages.py [--build build]
        [--stub STUB] [--count 6000] [--seed 1] [--jobs 2] [--keep FOLDER]

--stub takes another build's stub, the sanitizer build's for instance
(build-sanitize/korvex-sfx): a sanitizer's report ends its run with exit
status 86, counted apart ("sanitizer report"); leak reports are off, as a
damaged package ends without releasing what it holds.

Needs a C compiler (cc) for the shim. Not a test: it prints figures.
"""
import argparse
import collections
import errno
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int noted;

static void Note(int fd, off_t offset) {
  if (noted || offset != 0) return;
  const char* package = getenv("CAMPAIGN_PACKAGE");
  const char* log = getenv("CAMPAIGN_LOG");
  if (!package || !log) return;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  if (strcmp(path, package) != 0) return;
  noted = 1;
  int out = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out >= 0) {
    (void)!write(out, "checked\n", 8);
    close(out);
  }
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static ssize_t (*next)(int, void*, size_t, off_t);
  if (!next) next = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  Note(fd, offset);
  return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) { return pread(fd, buffer, count, offset); }
"""


def archive_offset(package):
    """The archive's offset, from the configuration block (its signature
    "QRT\\x01sfx\\x02", the stub CRC, then the archive's offset,
    little-endian)."""
    at = package.find(b"QRT\x01sfx\x02")
    if at < 0:
        sys.exit("no configuration block in the package")
    return int.from_bytes(package[at + 12 : at + 16], "little")


def changed_offset(original, mutant):
    return next(i for i in range(len(original)) if original[i] != mutant[i])


def map_functions(path):
    """The functions of the stub by address, from the linker's map file
    beside it (GCC's shipped stub has one), else none."""
    functions = []
    if os.path.exists(path):
        with open(path, errors="replace") as f:
            for line in f:
                m = re.match(r"\s+0x([0-9a-f]{16})\s+(\S.*)$", line)
                if m and not m.group(2).startswith("0x"):
                    functions.append((int(m.group(1), 16), m.group(2).strip()))
    return sorted(functions)


def function_at(package, functions, offset):
    """ " (in NAME)" for the function holding the file offset, when the
    map names one: the offset becomes an address through the ELF program
    headers of the stub at the package's start."""
    if not functions or package[:4] != b"\x7fELF":
        return ""
    phoff = int.from_bytes(package[32:40], "little")
    entsize = int.from_bytes(package[54:56], "little")
    for i in range(int.from_bytes(package[56:58], "little")):
        h = package[phoff + i * entsize: phoff + (i + 1) * entsize]
        kind, off, vaddr, filesz = (int.from_bytes(h[0:4], "little"), int.from_bytes(h[8:16], "little"),
                                    int.from_bytes(h[16:24], "little"), int.from_bytes(h[32:40], "little"))
        if kind == 1 and off <= offset < off + filesz:
            address = vaddr + offset - off
            below = [f for f in functions if f[0] <= address]
            return " (in %s)" % below[-1][1] if below else ""
    return ""


def mutate(package, region, kind, rng):
    start, end = region
    if kind == "bit":
        at = rng.randrange(start, end)
        b = bytearray(package)
        b[at] ^= 1 << rng.randrange(8)
        return bytes(b)
    if kind == "byte":
        at = rng.randrange(start, end)
        b = bytearray(package)
        b[at] = (b[at] + rng.randrange(1, 256)) % 256
        return bytes(b)
    if kind == "cut":
        return package[: rng.randrange(start, end)]
    if kind == "insert":
        at = rng.randrange(start, end)
        return package[:at] + bytes(rng.randrange(256) for _ in range(rng.randrange(1, 17))) + package[at:]
    raise ValueError(kind)


def run(mutant, work, shim, timeout):
    os.makedirs(work, exist_ok=True)
    package = os.path.join(work, "package")
    with open(package, "wb") as f:
        f.write(mutant)
    os.chmod(package, 0o755)
    script = os.path.join(work, "script")
    out = os.path.join(work, "out")
    with open(script, "w") as f:
        f.write("type 106 %s\nclick 1\n" % out)
    log = os.path.join(work, "checked")
    for stale in (log, os.path.join(work, "transcript")):
        if os.path.exists(stale):
            os.remove(stale)
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": work,
        "KORVEX_SCRIPT": script,
        "KORVEX_TRANSCRIPT": os.path.join(work, "transcript"),
        "LD_PRELOAD": shim,
        "CAMPAIGN_PACKAGE": package,
        "CAMPAIGN_LOG": log,
        # A sanitizer stub: the shim comes before its runtime; a report
        # ends the run with a status of its own.
        "ASAN_OPTIONS": "verify_asan_link_order=0:detect_leaks=0:exitcode=86",
        "UBSAN_OPTIONS": "exitcode=86:halt_on_error=1",
    }
    code = None
    for attempt in range(20):
        try:
            r = subprocess.run([package], env=env, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=timeout)
            code = r.returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
        except OSError as e:
            # The other job's fork may hold this file open for writing
            # until its exec: again. Else the kernel refused to start it
            # (its ELF header damaged).
            if e.errno == errno.ETXTBSY:
                time.sleep(0.05)
                continue
            code = "not started"
        break
    checked = os.path.exists(log)
    shutil.rmtree(out, ignore_errors=True)
    return code, checked


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--stub", help="the stub to pack (default: the build's korvex-sfx)")
    parser.add_argument("--count", type=int, default=6000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--keep", help="a folder where mutants that end by a signal or time out are kept")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    stub = os.path.abspath(args.stub or os.path.join(build, "korvex-sfx"))
    tmp = tempfile.mkdtemp(prefix="korvex-damaged-")
    try:
        shim_source = os.path.join(tmp, "shim.c")
        with open(shim_source, "w") as f:
            f.write(SHIM)
        shim = os.path.join(tmp, "shim.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim, shim_source, "-ldl"], check=True)
        # A package with a bit of everything: deflated and stored files in
        # folders, settings (folder, intro text), a stub CRC and an end-record
        # offset (korvex-pack's defaults).
        source = os.path.join(here, "..", "examples", "hello")
        original_path = os.path.join(tmp, "original")
        subprocess.run([os.path.join(build, "korvex-pack"), "--stub", stub, "--folder",
                        "unzipped", "--intro", "Damaged on purpose", "-o", original_path, source], check=True,
                       stdout=subprocess.DEVNULL)
        with open(original_path, "rb") as f:
            original = f.read()
        split = archive_offset(original)
        regions = {"stub region": (0, split), "archive": (split, len(original))}
        kinds = ["bit", "byte", "cut", "insert"]

        # Each mutant is made when it runs, from a generator of its own: the
        # same seed gives the same mutants, and only those running are held.
        def plan(index):
            region = "stub region" if index % 2 == 0 else "archive"
            kind = kinds[(index // 2) % len(kinds)]
            rng = random.Random("%d/%d" % (args.seed, index))
            return region, kind, mutate(original, regions[region], kind, rng)

        def one(index):
            region, kind, mutant = plan(index)
            code, checked = run(mutant, os.path.join(tmp, "w%d" % (index % args.jobs)), shim, args.timeout)
            return region, kind, code, checked, index

        # One work folder per job: runs of a job follow each other.
        results = []
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = []
            for start in range(args.jobs):
                futures.append(pool.submit(lambda s: [one(i) for i in range(s, args.count, args.jobs)], start))
            for future in futures:
                results.extend(future.result())

        table = collections.defaultdict(collections.Counter)
        for region, kind, code, checked, index in results:
            key = (region, kind)
            table[key]["runs"] += 1
            table[key]["checked"] += checked
            signal = isinstance(code, int) and code < 0
            if signal:
                table[key]["signal, checked" if checked else "signal, not checked"] += 1
            elif code == 86:
                table[key]["sanitizer report, checked" if checked else "sanitizer report, not checked"] += 1
            elif code in ("timeout", "not started"):
                table[key][code] += 1
            else:
                table[key]["exit %d" % code] += 1
            if args.keep and (signal or code in ("timeout", 86)):
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, "%s-%s-%d" % (region.split()[0], kind, index)), "wb") as f:
                    f.write(plan(index)[2])

        print("stub: %s" % stub)
        print("package: %d bytes, archive at %d; %d mutants, seed %d" % (len(original), split, args.count, args.seed))
        total = collections.Counter()
        for key in sorted(table):
            counts = table[key]
            total.update(counts)
            rest = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()) if k not in ("runs", "checked"))
            print("%-12s %-7s runs %5d, self-check ran in %5d: %s" % (key[0], key[1], counts["runs"], counts["checked"], rest))
        rest = ", ".join("%s %d" % (k, v) for k, v in sorted(total.items()) if k not in ("runs", "checked"))
        print("%-20s runs %5d, self-check ran in %5d: %s" % ("all", total["runs"], total["checked"], rest))
        print("ended by a signal after the self-check ran: %d" % total["signal, checked"])
        # Where those were damaged: a changed byte of the code that runs the
        # check or writes its verdict cannot be guarded against by that code.
        functions = map_functions(stub + ".map")
        for region, kind, code, checked, index in sorted(results, key=lambda r: r[4]):
            if checked and isinstance(code, int) and code < 0 and kind in ("bit", "byte"):
                at = changed_offset(original, plan(index)[2])
                print("  %s %s mutant %d: signal %d, byte %d changed%s" % (
                    region, kind, index, -code, at, function_at(original, functions, at)))
        print("sanitizer reports after the self-check ran: %d" % total["sanitizer report, checked"])
        return 1 if total["signal, checked"] or total["sanitizer report, checked"] else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
