#!/bin/sh
# The PC model under output that scrolls the whole screen at every line.
#
# Usage: bench/screen_scroll.sh [build directory, default build]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target screen_scroll_bench >/dev/null
"$build/platform/pc/screen_scroll_bench"
