#!/usr/bin/env bash
# kcommand's DIR against ls -la, both writing to /dev/null: the medians of
# wall and CPU times (user + system, threads included) and of per-round
# ratios to ls, for DIR on up to four threads and on one CPU
# (bench/paired_runs.py: each round runs the three one right after the
# other, so that load from elsewhere falls on all), at 10,000, 100,000 and
# 1,000,000 empty files, on
# the disk (ext4 under the repository's build folder) and in memory (tmpfs,
# /dev/shm), without and with a user.DOSATTRIB value on every file. Also the
# peak resident memory of one run of each (/usr/bin/time, package "time").
#
#   bench/dir_vs_ls.sh [path/to/kcommand]     (default: build/kcommand)
#
#   RUNS=n     pairs per case (default 7)
#   SIZES=...  entry counts (default "10000 100000 1000000")
#   PLACES=... folders to make the directories in (default: build/ in the
#              repository, on the disk, and /dev/shm)
#   SWITCHES=  DIR's switches (default /A, which tests no attribute and so
#              looks each entry up once; /A:H also asks each for its
#              stored attributes)
#
# Run by hand; never part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
kcommand="$(realpath "${1:-build/kcommand}")"
runs="${RUNS:-7}"
sizes="${SIZES:-10000 100000 1000000}"
switches="${SWITCHES:-/A}"
mkdir -p build
places="${PLACES:-$PWD/build /dev/shm}"

[[ -x "$kcommand" ]] || { echo "no kcommand at $kcommand" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "needs python3" >&2; exit 1; }

work=""
trap '[[ -n "$work" ]] && rm -rf "$work"' EXIT

# Makes `count` empty files in `directory`, each with the Samba attribute
# "archive" when `attributes` is "with"; false when the file system refuses
# user extended attributes.
make_directory() {  # directory count attributes
  python3 - "$@" <<'EOF'
import os, sys
directory, count, attributes = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.mkdir(directory)
for i in range(1, count + 1):
    path = os.path.join(directory, "file-%07d.dat" % i)
    os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
    if attributes == "with":
        try:
            os.setxattr(path, "user.DOSATTRIB", b"0x20\0")
        except OSError:
            sys.exit(3)
EOF
}

peak_kib() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

printf '%-6s %-9s %-10s %8s %8s %6s %8s %8s %6s %6s %6s %9s %9s\n' fs entries \
  DOSATTRIB "DIR ms" "ls ms" wall "DIR cpu" "ls cpu" cpu "1 wall" "1 cpu" \
  "DIR KiB" "ls KiB"
for place in $places; do
  fs=$(findmnt -n -o FSTYPE --target "$place" 2>/dev/null | head -n 1)
  for count in $sizes; do
    for attributes in without with; do
      work="$(mktemp -d "$place/kcommand-bench-XXXXXX")"
      dir="$work/d"
      if ! make_directory "$dir" "$count" "$attributes"; then
        printf '%-6s %-9s %-10s (no user extended attributes here)\n' \
          "$fs" "$count" "$attributes"
        rm -rf "$work"
        continue
      fi
      # A first listing of each warms the caches for both.
      ls -la "$dir" >/dev/null
      "$kcommand" /C "DIR$switches $dir" >/dev/null
      printf '%-6s %-9s %-10s %s %9s %9s\n' "$fs" "$count" "$attributes" \
        "$(python3 bench/paired_runs.py "$kcommand" "$dir" "$runs" "$switches")" \
        "$(peak_kib "$kcommand" /C "DIR$switches $dir")" "$(peak_kib ls -la "$dir")"
      rm -rf "$work"
      work=""
    done
  done
done
