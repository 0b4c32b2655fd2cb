#!/usr/bin/env bash
# Builds the Linux programs and runs kestrova with the arguments given,
# e.g. ./run.sh /S
set -euo pipefail
cd "$(dirname "$0")"
source ./tools/common.sh
install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DKESTROVA_DOS=OFF -DKESTROVA_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target kestrova kcommand >/dev/null
exec ./build/kestrova "$@"
