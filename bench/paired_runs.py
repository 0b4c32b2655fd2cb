#!/usr/bin/env python3
"""Paired runs of kcommand's DIR/A (or DIR with other switches) and ls -la
over one folder, output to
/dev/null: each round runs DIR on up to four threads, DIR on one CPU
(taskset, so that it examines on one thread) and ls, one right after the
other, so that load from elsewhere falls on all three. Prints the median
wall and CPU times (user + system, threads included, from wait4) and the
medians of the per-round ratios to ls.

  paired_runs.py KCOMMAND FOLDER ROUNDS [SWITCHES, default /A]
"""
import os
import statistics
import sys
import time


def run(command):
    """Wall and CPU seconds of one run."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execvp(command[0], command)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime


def main(kcommand, folder, rounds, switches="/A"):
    line = f"DIR{switches} {folder}"
    commands = {
        "four": [kcommand, "/C", line],
        "one": ["taskset", "-c", "0", kcommand, "/C", line],
        "ls": ["ls", "-la", folder],
    }
    times = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            times[name].append(run(command))

    def median(name, which):
        return statistics.median(t[which] for t in times[name])

    def ratio(name, which):
        return statistics.median(
            k[which] / l[which] for k, l in zip(times[name], times["ls"]))

    fields = [median("four", 0) * 1000, median("ls", 0) * 1000,
              ratio("four", 0), median("four", 1) * 1000,
              median("ls", 1) * 1000, ratio("four", 1),
              ratio("one", 0), ratio("one", 1)]
    print("%8.0f %8.0f %6.2f %8.0f %8.0f %6.2f %6.2f %6.2f" % tuple(fields))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), *sys.argv[4:5])
