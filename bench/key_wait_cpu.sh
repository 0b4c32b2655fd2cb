#!/usr/bin/env bash
# Processor time that kestrova uses while it waits for a key, as a share of
# one core: on the title screen (its poll loop), and in search mode at a
# PAUSE (kestrova relaying for the waiting interpreter, and the interpreter).
#
# Usage: bench/key_wait_cpu.sh [build directory] [seconds]
# Needs tmux. Run by hand; not part of the test command.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}  # as the README's figures were measured
session=kestrova-bench-$$
ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d)
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT

# Processor time of a process in nanoseconds: schedstat where the kernel
# keeps it, else utime + stime (clock ticks, 10 ms each usually).
cpu_nanoseconds() {
  if [ -r "/proc/$1/schedstat" ]; then
    awk '{ print $1 }' "/proc/$1/schedstat"
  else
    awk -v hz="$ticks_per_second" '{ print ($14 + $15) * 1e9 / hz }' "/proc/$1/stat"
  fi
}

# The newest process whose argv[0] is $1.
pid_of() { pgrep -n -f -x "$1( .*)?" ; }

# Measures the processes named by $@ (pids) over $seconds.
measure() {
  local before=() after=() pid i
  for pid in "$@"; do before+=("$(cpu_nanoseconds "$pid")"); done
  local start=$(date +%s.%N)
  sleep "$seconds"
  local end=$(date +%s.%N)
  for pid in "$@"; do after+=("$(cpu_nanoseconds "$pid")"); done
  for i in "${!before[@]}"; do
    pid=${@:i+1:1}
    awk -v t="$((after[i] - before[i]))" -v s="$start" -v e="$end" \
      -v name="$(tr '\0' ' ' < "/proc/$pid/cmdline")" \
      'BEGIN { printf "  %-46s %6.3f%% of one core (%.1f ms in %.1f s)\n",
               name, 100 * t / 1e9 / (e - s), t / 1e6, e - s }'
  done
}

start_in_tmux() {
  tmux new-session -d -s "$session" -x 80 -y 25 "$*"
  sleep 1
}

echo "Title screen, waiting for a key:"
start_in_tmux "$build/kestrova"
measure "$(pid_of "$build/kestrova")"
tmux kill-session -t "$session"

echo "Search mode, waiting at the first PAUSE:"
start_in_tmux "env -u COMSPEC $build/kestrova /S"
tmux send-keys -t "$session" "$work" Enter
sleep 1
measure "$(pid_of "$build/kestrova")" "$(pid_of "$build/kcommand")"
