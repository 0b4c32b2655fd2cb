#!/usr/bin/env bash
# Installs what the tests need, builds everything (Linux, DOS and Windows),
# and runs every test: the simulated machine, the real programs in a
# pseudo-terminal, the DOS programs under DOSBox, the Windows programs under
# Wine, kcommand on real file-system drivers (FUSE, Samba, a 6.12 kernel
# in qemu), and each fuzz program for a few seconds.
set -euo pipefail
cd "$(dirname "$0")"
source ./tools/common.sh
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
install_npm
install_kernel_package  # for the real-driver tests in qemu
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-win --parallel "$(nproc)"
cmake -S . -B build -DKESTROVA_DOS=ON -DKESTROVA_TESTS=ON \
  -DKESTROVA_WINDOWS_BUILD="$PWD/build-win" >/dev/null
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
# The fuzz programs, under clang++ with ASan and UBSan; bench/fuzz_long.sh
# runs them long.
cmake -S . -B build-fuzz -DKESTROVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_programs
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)" \
  --timeout 600
