#!/usr/bin/env bash
# DIR's two lookups an entry (status and Samba's attribute) over 100,000
# empty files on tmpfs, as plain system calls and batched through io_uring:
# the median CPU time (user + system, io_uring's workers included) and wall
# time of 7 runs of each. Needs g++ and liburing-dev. Run by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${COUNT:-100000}"
work=$(mktemp -d /dev/shm/uring-lookups-XXXXXX)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/uring_lookups" bench/uring_lookups.cpp -luring
python3 - "$work" "$count" <<'PY'
import os, statistics, sys, time
work, count = sys.argv[1], int(sys.argv[2])
folder = os.path.join(work, "d")
os.mkdir(folder)
for i in range(count):
    os.close(os.open(os.path.join(folder, "file-%07d.dat" % i), os.O_CREAT | os.O_WRONLY, 0o644))
program = os.path.join(work, "uring_lookups")
for label, extra in (("plain calls", []), ("io_uring", ["ring"])):
    runs = []
    for _ in range(7):
        start = time.monotonic()
        pid = os.fork()
        if pid == 0:
            os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
            os.execv(program, [program, folder] + extra)
        _, status, usage = os.wait4(pid, 0)
        runs.append((usage.ru_utime + usage.ru_stime, time.monotonic() - start))
    print("%-12s cpu %5.0f ms  wall %5.0f ms" % (label,
          statistics.median(r[0] for r in runs) * 1000,
          statistics.median(r[1] for r in runs) * 1000))
PY
