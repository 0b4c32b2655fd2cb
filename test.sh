#!/usr/bin/env bash
# Installs what the tests need, builds everything (Linux and DOS), and runs
# every test: the simulated machine, the real programs in a pseudo-terminal,
# and the DOS programs under DOSBox.
set -euo pipefail
cd "$(dirname "$0")"
source ./tools/common.sh
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build -DKESTROVA_DOS=ON -DKESTROVA_TESTS=ON >/dev/null
cmake --build build --parallel "$(nproc)"
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
