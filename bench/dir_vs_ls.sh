#!/usr/bin/env bash
# kcommand's DIR against ls -la on directories of 10,000 and 100,000 empty
# files, both writing to /dev/null: best wall time of a few runs and peak
# resident memory (from /usr/bin/time, package "time").
#
#   bench/dir_vs_ls.sh [path/to/kcommand]     (default: build/kcommand)
#
# Run by hand; never part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
kcommand="$(realpath "${1:-build/kcommand}")"
runs="${RUNS:-5}"
work="$(mktemp -d /tmp/kcommand-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

[[ -x "$kcommand" ]] || { echo "no kcommand at $kcommand" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

make_directory() {  # name count
  mkdir "$work/$1"
  (cd "$work/$1" && seq -f "file-%06g.dat" 1 "$2" | xargs touch)
}

# Best wall time in milliseconds over $runs runs of the command given.
best_milliseconds() {
  local best="" start end elapsed
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    elapsed=$(( (end - start) / 1000000 ))
    if [[ -z "$best" || $elapsed -lt $best ]]; then best=$elapsed; fi
  done
  echo "$best"
}

# Peak resident set in KiB of one run.
peak_kib() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

printf '%-9s %-22s %10s %12s\n' entries command "best ms" "peak KiB"
for count in 10000 100000; do
  make_directory "d$count" "$count"
  dir="$work/d$count"
  # A first listing of each warms the directory cache for both.
  ls -la "$dir" >/dev/null
  for tool in kcommand ls; do
    if [[ $tool == kcommand ]]; then
      command=("$kcommand" /C "DIR/A $dir")
      label='kcommand /C "DIR/A d"'
    else
      command=(ls -la "$dir")
      label='ls -la d'
    fi
    printf '%-9s %-22s %10s %12s\n' "$count" "$label" \
      "$(best_milliseconds "${command[@]}")" "$(peak_kib "${command[@]}")"
  done
done
