#!/bin/sh
# Bytes that kestrova writes to an 80x25 terminal (a pseudo-terminal read
# back through libvterm) for the title screen, its final clear and a whole
# search run over 200 entries, each against the least those screens need.
#
# Usage: bench/terminal_bytes.sh [build directory, default build]
# Needs libvterm-dev (the host tests' terminal). Run by hand.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

cmake -S "$root" -B "$build" -DKESTROVA_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target terminal_bytes >/dev/null
"$build/tests/host/terminal_bytes"
