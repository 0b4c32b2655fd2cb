#!/usr/bin/env bash
# Builds the Linux programs and runs kestrova with the arguments given,
# e.g. ./run.sh /S; it runs in the folder you call it from, so that "."
# at the prompt lists that folder.
# ./run.sh --dos [--title] [DIR] runs the DOS programs in DOSBox instead, with
# DIR (by default the current folder) on D:.
# ./run.sh --web [PORT] builds the web page and serves it on 127.0.0.1.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
source ./tools/common.sh
if [ "${1:-}" = "--dos" ]; then
  shift
  exec ./tools/run_dosbox.sh "$caller" "$@"
fi
if [ "${1:-}" = "--web" ]; then
  shift
  exec ./tools/serve_web.sh "$@"
fi
install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DKESTROVA_DOS=OFF -DKESTROVA_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target kestrova kcommand >/dev/null
program="$PWD/build/kestrova"
cd "$caller"
exec "$program" "$@"
