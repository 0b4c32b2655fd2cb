#!/usr/bin/env bash
# Runs the fuzz programs long: each surface for `runs` inputs in all, split
# over `jobs` processes, one surface after another, and prints the inputs
# each surface ran and any input that broke it.
#
# Usage: bench/fuzz_long.sh [runs] [jobs] [surface...]
#   defaults: 10000000 runs, 6 jobs, every surface
# Needs clang++ and libclang-rt-14-dev. Run by hand; not part of the test
# command, which runs each program for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
jobs=${2:-6}
shift $(($# < 2 ? $# : 2))
surfaces=("$@")
if [ ${#surfaces[@]} -eq 0 ]; then
  surfaces=(keys child_output cp437 line_editor command_tail command_line
    dosattrib names)
fi

cmake -S . -B build-fuzz -DKESTROVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_programs >/dev/null

for surface in "${surfaces[@]}"; do
  work=build-fuzz/long/$surface
  rm -rf "$work"
  mkdir -p "$work/corpus"
  started=$(date +%s)
  # Inputs a little longer than what the surface holds: a line of 255
  # characters, a tail of 127 bytes, a character or a word of CP437.
  case $surface in
    line_editor) longest=320 ;;
    command_tail | cp437) longest=256 ;;
    *) longest=1024 ;;
  esac
  # Each job runs its share; libFuzzer writes job N's log to fuzz-N.log.
  (cd "$work" &&
    "../../tests/fuzz/fuzz_$surface" -runs=$(((runs + jobs - 1) / jobs)) \
      -jobs="$jobs" -workers="$jobs" -max_len="$longest" \
      corpus "../../../tests/fuzz/corpus/$surface" >/dev/null 2>&1) || true
  done_runs=$(cat "$work"/fuzz-*.log |
    awk '/^Done [0-9]+ runs/ { sum += $2 } END { print sum + 0 }')
  faults=$(find "$work" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 \
    -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 \
    -name 'oom-*' | wc -l)
  echo "$surface: $done_runs runs in $(($(date +%s) - started)) s," \
    "$faults faults"
  find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) -print
done
