#!/bin/sh
# The key decoder against endless escape sequences and report strings,
# 16 MiB each in 4 KiB reads.
#
# Usage: bench/key_decoder.sh [build directory, default build]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target key_decoder_bench >/dev/null
"$build/platform/vt/key_decoder_bench"
